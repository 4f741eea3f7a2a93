#include "editor/qt/qt_clipboard.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

namespace {

// Text the way Linux programs take it: UTF-8 with LF line ends, made
// straight into the clipboard's bytes (a copy of a large text is held
// once more, not three times).
QByteArray with_lf_ends(const std::string& text) {
  QByteArray out;
  out.reserve(static_cast<qsizetype>(text.size()));
  std::size_t from = 0;
  for (std::size_t at = text.find("\r\n"); at != std::string::npos; at = text.find("\r\n", from)) {
    out.append(text.data() + from, static_cast<qsizetype>(at - from));
    from = at + 1;  // the LF stays
  }
  out.append(text.data() + from, static_cast<qsizetype>(text.size() - from));
  return out;
}

// Whether UTF-8 text holds only characters up to U+00FF: their lead bytes
// are below 0xC4.
bool is_latin1(const QByteArray& utf8) {
  for (const char c : utf8)
    if (static_cast<unsigned char>(c) >= 0xC4) return false;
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
  QByteArray utf8 = with_lf_ends(utf8_text);
  QMimeData* data = nullptr;
  if (!utf8.isEmpty() && !is_latin1(utf8)) {
    data = new Utf8OnlyText(std::move(utf8));
  } else {
    data = new QMimeData;
    if (!utf8.isEmpty()) data->setText(QString::fromUtf8(utf8));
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
