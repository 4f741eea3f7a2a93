#pragma once
// A print into a file (Qt's PDF output, the print dialog's "print to
// file") that takes the file's place only once the print is whole.
//
// Qt writes such a print straight into the file it names, emptying it
// first: a print cut short (a full disk, a killed run) would leave part of
// a PDF over the good file, and a link would be followed but not checked.
// Here the printer writes into a temporary file beside the one named, with
// the rules of every other write of the suite (a link is written through,
// the mode, owner and access list are kept, a device, folder or
// write-protected file is refused), and that file is renamed over the one
// named once it holds a whole PDF.
#include <QString>

#include <memory>
#include <string>

class QPrinter;

namespace platform {

class AtomicFileWriter;

class PrintFile {
 public:
  // Points printer at a temporary file when it prints into a file; a print
  // to a printer is left as it is.
  explicit PrintFile(QPrinter& printer);
  // Gives the printer its file name back; a print not committed is dropped
  // and the file named stays as it was.
  ~PrintFile();
  PrintFile(const PrintFile&) = delete;
  PrintFile& operator=(const PrintFile&) = delete;

  // False when the temporary file could not be made; error() says why.
  bool ok() const { return error_.empty(); }
  const std::string& error() const { return error_; }
  // The file the print goes into (empty for a printer).
  const QString& target() const { return name_; }
  // After the painter has ended: puts the print in place of the file named
  // when it is a whole PDF. True for a print to a printer.
  bool commit();

 private:
  QPrinter& printer_;
  QString name_;
  std::unique_ptr<AtomicFileWriter> file_;
  std::string error_;
};

}  // namespace platform
