#pragma once
// The print setup QX_PRINT_SETUP ("列印設定") without its window: the fields
// of the current printer setting, read from printer.xml, written back, read
// from a document's page-format header, and written into the document as
// its header.
#include <string>
#include <vector>

#include "editor/print/frame_catalog.h"
#include "editor/print/printer_list.h"

struct PrintSetupForm {
  enum Paper { SYSTEM, HALF_SHEET, CHEQUE, CUSTOM };  // 系統, 中一刀, 支票, 自訂
  Paper paper = SYSTEM;
  bool fanfold = false;                  // the printer takes continuous paper: the three own sizes apply
  std::vector<PrinterPaper> papers;      // 1060
  int paper_index = -1;
  int current_paper = 0;                 // the number of the paper the printer uses now
  std::string width, height;             // 1110, 1107 in cm
  std::vector<PrinterBin> bins;          // 1067
  std::string tray;
  std::string orientation = "VV";        // VV VH HV HH
  std::string format = "WORD";           // WORD DOS PROGRAM USER
  std::string font, size = "T24", line_spacing = "6", char_spacing = "12";
  std::string frame;                     // 1085: "無" or a display name
  std::string margins[4] = {"0", "0", "0", "0"};  // top, bottom, left, right
  bool page_number = false;              // 1055
  std::string number_position, number_size = "T16", number_style, number_font, number_before, number_after;
  std::string scale = "100% 180DPI";
  bool auto_title = false;               // 1089
  std::string title_font;
  FrameCatalog frames;
};

// The fixed lists of the dialog (Big5).
std::vector<std::string> font_size_list();        // T16 .. T72
std::vector<std::string> line_spacing_list();     // 0 .. 24
std::vector<std::string> char_spacing_list();     // 0 .. 24, 28, 32, 36
std::vector<std::string> number_size_list();      // T10 .. T24
std::vector<std::string> number_position_list();  // 上右 ... 下左
std::vector<std::string> number_style_list();     // 123   (半形) ...
std::vector<std::string> scale_list();            // 175% 102DPI ... 25% 720DPI

// Opens the form on the current setting for the printer entry chosen in
// the print dialog (empty: none).
void load_print_setup(PrintSetupForm& form, const std::string& printer_entry);
// Writes the form into the current setting and saves printer.xml; false
// when a value could not be stored (the rest is still written).
bool save_print_setup(const PrintSetupForm& form, const std::string& printer_entry);
// Fills the form from line 0 of the current document when it is a header;
// false (form unchanged) otherwise.
bool read_document_page_format(PrintSetupForm& form);
// The margins, size and spacings of a format button (WORD, DOS, PROGRAM).
void apply_format_preset(PrintSetupForm& form, const std::string& format);
// "設定跟隨文件": saves the form and writes the header on the document's
// first line (replacing a header there). 0, or -1 with error_number set.
int write_setup_into_document(const PrintSetupForm& form, const std::string& printer_entry);

// Centimetres from thousandths of an inch, to 0.01 and without trailing
// zeros ("2.54", "5.08", "21").
std::string thousandths_to_centimetres(int thousandths);
