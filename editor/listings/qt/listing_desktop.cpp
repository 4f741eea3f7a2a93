/*
 * Turns a Big5 file extension into a Big5 type name by asking Qt's MIME database about a made-up
 * file name.
 */
#include "editor/listings/qt/listing_desktop.h"

#include <QLocale>
#include <QMimeDatabase>

#include "platform/codec.h"

std::string mime_type_description(std::string_view extension) {
  if (extension.empty()) return std::string();
  const QString name = QStringLiteral("x.") + QString::fromUtf8(platform::big5_to_utf8(extension).c_str());
  // The comment is given in the default locale's language: Traditional
  // Chinese for the moment of the question.
  const QLocale kept;
  QLocale::setDefault(QLocale(QLocale::Chinese, QLocale::TraditionalHanScript, QLocale::Taiwan));
  const QMimeType type = QMimeDatabase().mimeTypeForFile(name, QMimeDatabase::MatchExtension);
  // Qt answers an unknown extension with its default type, which counts as no answer here.
  const QString comment = type.isValid() && !type.isDefault() ? type.comment() : QString();
  QLocale::setDefault(kept);
  if (comment.isEmpty()) return std::string();
  const std::string utf8 = comment.toStdString();
  const std::string big5 = platform::utf8_to_big5(utf8);
  // Converting back shows whether Big5 lost a character; if so, no name is given.
  return platform::big5_to_utf8(big5) == utf8 ? big5 : std::string();
}
