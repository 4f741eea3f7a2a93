#include "editor/qt/qt_clipboard.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

namespace {

// Text the way Linux programs take it: UTF-8 with LF line ends.
std::string with_lf_ends(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
    out += text[i];
  }
  return out;
}

bool is_latin1(const QString& text) {
  for (const QChar c : text)
    if (c.unicode() > 0xFF) return false;
  return true;
}

// Text that Latin-1 does not hold: Qt would offer it on X11's STRING and
// TEXT targets too, with '?' for every such character. Listed only as
// UTF-8, it is still what QMimeData::text() gives.
class Utf8OnlyText : public QMimeData {
 public:
  explicit Utf8OnlyText(QByteArray utf8) : utf8_(std::move(utf8)) {}
  QStringList formats() const override {
    return QMimeData::formats() << QStringLiteral("text/plain;charset=utf-8") << QStringLiteral("UTF8_STRING");
  }
  bool hasFormat(const QString& format) const override {
    return format == QLatin1String("text/plain") || formats().contains(format);
  }

 protected:
  QVariant retrieveData(const QString& format, QMetaType type) const override {
    if (format == QLatin1String("text/plain") || format == QLatin1String("text/plain;charset=utf-8") ||
        format == QLatin1String("UTF8_STRING")) {
      if (type.id() == QMetaType::QString) return QString::fromUtf8(utf8_);
      return utf8_;
    }
    return QMimeData::retrieveData(format, type);
  }

 private:
  QByteArray utf8_;
};

}  // namespace

void QtClipboard::put(const std::string& private_block, const std::string& utf8_text) {
  QClipboard* board = QGuiApplication::clipboard();
  if (!board) return;
  const std::string text = with_lf_ends(utf8_text);
  const QByteArray utf8(text.data(), static_cast<qsizetype>(text.size()));
  QMimeData* data = nullptr;
  if (!text.empty() && !is_latin1(QString::fromUtf8(utf8))) {
    data = new Utf8OnlyText(utf8);
  } else {
    data = new QMimeData;
    if (!text.empty()) data->setText(QString::fromUtf8(utf8));
  }
  if (!private_block.empty())
    data->setData(CLIPBOARD_PRIVATE_MIME, QByteArray(private_block.data(), static_cast<qsizetype>(private_block.size())));
  board->setMimeData(data);  // the clipboard owns it
}

bool QtClipboard::private_block(std::string& out) const {
  const QClipboard* board = QGuiApplication::clipboard();
  const QMimeData* data = board ? board->mimeData() : nullptr;
  if (!data || !data->hasFormat(CLIPBOARD_PRIVATE_MIME)) return false;
  const QByteArray bytes = data->data(CLIPBOARD_PRIVATE_MIME);
  out.assign(bytes.constData(), static_cast<std::size_t>(bytes.size()));
  return !out.empty();
}

bool QtClipboard::utf8_text(std::string& out) const {
  const QClipboard* board = QGuiApplication::clipboard();
  const QMimeData* data = board ? board->mimeData() : nullptr;
  if (!data || !data->hasText()) return false;
  const QByteArray bytes = data->text().toUtf8();
  out.assign(bytes.constData(), static_cast<std::size_t>(bytes.size()));
  return !out.empty();
}

void install_qt_clipboard() {
  static QtClipboard clipboard;
  set_clipboard_host(&clipboard);
}
