/*
 * Diverts a PDF print into a temporary file and puts it in place once complete. The constructor
 * swaps the printer's file name, the caller paints, commit() checks the ending and hands over to
 * the writer, and the destructor restores the name.
 */
#include "platform/qt/print_file.h"

#include <QFile>
#include <QPrinter>

#include <fcntl.h>
#include <unistd.h>

#include <cstring>

#include "platform/atomic_file_writer.h"

namespace platform {

namespace {

// Qt's PDF output ends with this line once its last part is written; a
// print the disk cut short lacks it.
constexpr char kPdfEnd[] = "%%EOF\n";

bool ends_as_whole_pdf(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  char tail[sizeof kPdfEnd - 1] = {};
  const off_t size = ::lseek(fd, 0, SEEK_END);
  // The size is tested first so the offset cannot be negative: the tail is 6 bytes, so a 100-byte
  // file is read from 94, while a 3-byte file or a failed lseek (-1) ends the test.
  const bool whole = size >= static_cast<off_t>(sizeof tail) &&
                     ::pread(fd, tail, sizeof tail, size - static_cast<off_t>(sizeof tail)) ==
                         static_cast<ssize_t>(sizeof tail) &&
                     std::memcmp(tail, kPdfEnd, sizeof tail) == 0;
  ::close(fd);
  return whole;
}

}  // namespace

PrintFile::PrintFile(QPrinter& printer) : printer_(printer) {
  if (printer.outputFormat() != QPrinter::PdfFormat || printer.outputFileName().isEmpty()) return;
  name_ = printer.outputFileName();
  file_ = std::make_unique<AtomicFileWriter>(QFile::encodeName(name_).toStdString());
  // On failure the printer still has the real name, so ok() must be checked before painting.
  if (!file_->ok()) {
    error_ = file_->error();
    return;
  }
  printer.setOutputFileName(QFile::decodeName(QByteArray::fromStdString(file_->temp_name())));
}

PrintFile::~PrintFile() {
  if (!name_.isEmpty()) printer_.setOutputFileName(name_);
}

bool PrintFile::commit() {
  if (!file_) return true;
  if (!ok()) return false;
  if (!ends_as_whole_pdf(file_->temp_name())) {
    error_ = QFile::encodeName(name_).toStdString() + ": the print was cut short";
    file_->abandon();
    return false;
  }
  if (!file_->commit()) {
    error_ = file_->error();
    return false;
  }
  return true;
}

}  // namespace platform
