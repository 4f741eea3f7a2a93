/*
 * Recovers the text lines of a PDF from the word boxes pdftotext prints, then turns printed hex
 * dump lines back into bytes. PdfPages yields the pages, DumpLines picks the dump lines out of one
 * page, and DumpedBytes takes such lines, from one page or several joined. No state is kept
 * between calls, and failure comes back as an empty optional.
 */
#include "tests/pdf_text.h"

#include <QProcess>
#include <QRegularExpression>
#include <map>

namespace octrune::test {

namespace {

QString Unescape(QString s) {
  s.replace("&lt;", "<").replace("&gt;", ">").replace("&quot;", "\"").replace("&apos;", "'");
  // The ampersand goes last: "&amp;lt;" has to end as the text "&lt;", not as "<".
  return s.replace("&amp;", "&");
}

}  // namespace

std::optional<std::vector<PdfPage>> PdfPages(const QString& pdf) {
  QProcess p;
  p.start(QStringLiteral("/usr/bin/pdftotext"), {"-bbox", pdf, "-"});
  // A program that could not be started fails here too, since waitForFinished then returns false.
  if (!p.waitForFinished(60000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
    return std::nullopt;
  const QString html = QString::fromUtf8(p.readAllStandardOutput());
  static const QRegularExpression word(
      R"re(<word xMin="([0-9.]+)" yMin="([0-9.]+)"[^>]*>([^<]*)</word>)re");
  // Words of one line share their top; a page's lines sorted from the top.
  std::vector<std::map<double, QString>> by_page;
  for (const QString& row : html.split('\n')) {
    if (row.contains("<page ")) {
      by_page.emplace_back();
      continue;
    }
    auto m = word.match(row);
    if (!m.hasMatch() || by_page.empty()) continue;
    // Keyed by yMin, so the map sorts lines from the top, while words within a line keep
    // pdftotext's output order.
    QString& line = by_page.back()[m.captured(2).toDouble()];
    if (!line.isEmpty()) line += ' ';
    line += Unescape(m.captured(3));
  }
  std::vector<PdfPage> pages;
  for (const auto& page : by_page) {
    PdfPage out;
    for (const auto& [y, text] : page) out.push_back({y, text});
    pages.push_back(std::move(out));
  }
  return pages;
}

std::vector<QString> DumpLines(const PdfPage& page) {
  std::vector<QString> lines;
  for (const PdfLine& line : page)
    if (line.text.startsWith("0xy")) lines.push_back(line.text);
  return lines;
}

std::optional<std::string> DumpedBytes(const std::vector<QString>& lines, int bytes_per_line,
                                       std::int64_t size) {
  std::string bytes(static_cast<size_t>(size), '\0');
  std::vector<bool> seen(static_cast<size_t>(size), false);
  for (const QString& line : lines) {
    const auto colon = line.indexOf(':');
    bool ok = false;
    const std::int64_t offset = line.mid(3, colon - 3).toLongLong(&ok, 16);
    if (colon < 0 || !ok || offset < 0 || offset >= size) return std::nullopt;
    // With size 2085 and 16 to a line, the line at offset 2080 holds 5 bytes.
    const std::int64_t count = std::min<std::int64_t>(bytes_per_line, size - offset);
    // The values come first; the character field after them is not read.
    QString digits;
    for (QChar c : line.mid(colon + 1)) {
      if (digits.size() == 2 * count) break;
      if (c == ' ') continue;
      if (!QStringLiteral("0123456789ABCDEF").contains(c)) return std::nullopt;
      digits += c;
    }
    if (digits.size() != 2 * count) return std::nullopt;
    for (std::int64_t i = 0; i < count; ++i) {
      bytes[static_cast<size_t>(offset + i)] =
          static_cast<char>(digits.mid(static_cast<int>(2 * i), 2).toInt(nullptr, 16));
      seen[static_cast<size_t>(offset + i)] = true;
    }
  }
  // A missing line leaves a gap and fails the whole dump; a repeated offset passes, the later line
  // winning.
  for (bool s : seen)
    if (!s) return std::nullopt;
  return bytes;
}

}  // namespace octrune::test
