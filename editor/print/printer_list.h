#pragma once
// The system's printers as the print dialogs list them: each printer's entry
// text ("name on port"), the default printer with its paper and tray, and a
// printer's papers and trays. CUPS answers; tests install their own source.
#include <optional>
#include <string>
#include <vector>

struct PrinterPaper {
  std::string name;     // as the printer names it (Big5)
  int number = 0;       // the paper number of the page-format codes; 256 for a size of its own
  int width_hundredths_mm = 0;
  int length_hundredths_mm = 0;
};

struct PrinterBin {
  std::string name;     // the tray keyword, as the print program selects it
  int number = 0;
};

struct PrinterEntry {
  std::string name;        // the queue name the print program selects
  std::string entry_text;  // "name on port" (Big5), as lists show it
};

struct DefaultPrinter {
  PrinterEntry entry;
  int paper = 9;  // initially A4
  int bin = 7;    // initially the automatic tray
};

class PrinterSource {
 public:
  virtual ~PrinterSource() = default;
  virtual std::vector<PrinterEntry> printers() = 0;
  virtual std::optional<DefaultPrinter> default_printer() = 0;
  // The printer's papers and the number of the one it uses now.
  virtual std::vector<PrinterPaper> papers(const std::string& name, int& current) = 0;
  // Its trays and the number of the default one.
  virtual std::vector<PrinterBin> bins(const std::string& name, int& current) = 0;
  // Where the print service was looked for, when it cannot be reached.
  virtual std::optional<std::string> unreachable_service() { return std::nullopt; }
};

// The CUPS source unless a test installed another (null restores it).
PrinterSource& printer_source();
void set_printer_source(PrinterSource* source);

// The paper number of a PWG media name ("iso_a4_210x297mm" is 9); 256 for
// a paper without one.
int paper_number_of_media(const std::string& media);
// The tray number of a CUPS media-source keyword at its place in the list.
int bin_number_of_source(const std::string& keyword, int index);

// The queue name of an entry text: the text before " on ".
std::string printer_name_of_entry(const std::string& entry_text);
