#pragma once
// The text of a PDF as poppler's pdftotext extracts it, word by word with
// positions, grouped into lines; and the bytes a printed dump shows.
#include <QString>
#include <QStringList>
#include <optional>
#include <string>
#include <vector>

namespace octrune::test {

struct PdfLine {
  double y = 0;  // top of the line's words, in points
  QString text;  // its words joined by single spaces
};
using PdfPage = std::vector<PdfLine>;

// Empty when pdftotext fails or the file is no PDF.
std::optional<std::vector<PdfPage>> PdfPages(const QString& pdf);

// The dump lines ("0xy<offset>:" lines) of a page.
std::vector<QString> DumpLines(const PdfPage& page);

// The bytes the hex dump lines show, bytes_per_line to a line (the last line
// has what remains of size); the lines' offsets say where the bytes go.
// Empty on a line that cannot be read.
std::optional<std::string> DumpedBytes(const std::vector<QString>& lines, int bytes_per_line,
                                       std::int64_t size);

}  // namespace octrune::test
