#include "editor/qt/qt_clipboard.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

#include <array>
#include <memory>
#include <string>

#include "platform/codec.h"

namespace {

// Big5 text the way Linux programs take it: UTF-8 with LF line ends. It is
// converted a run of lines at a time straight into the clipboard's bytes;
// a run ends after a line end, which no Big5 character spans, so the runs
// convert as the whole text would.
QByteArray utf8_with_lf_ends(std::string_view big5) {
  constexpr std::size_t RUN = 1 << 20;
  QByteArray out;
  out.reserve(static_cast<qsizetype>(big5.size() + big5.size() / 2));
  for (std::size_t from = 0; from < big5.size();) {
    std::size_t to = big5.size();
    if (big5.size() - from > RUN) {
      const std::size_t end = big5.find('\n', from + RUN);
      if (end != std::string_view::npos) to = end + 1;
    }
    const std::string run = platform::big5_to_utf8(big5.substr(from, to - from));
    std::size_t at = 0;
    for (std::size_t cr = run.find("\r\n"); cr != std::string::npos; cr = run.find("\r\n", at)) {
      out.append(run.data() + at, static_cast<qsizetype>(cr - at));
      at = cr + 1;  // the LF stays
    }
    out.append(run.data() + at, static_cast<qsizetype>(run.size() - at));
    from = to;
  }
  return out;
}

// Whether Big5 text becomes characters up to U+00FF only: ASCII does, and
// so do a few Big5 symbols (the degree sign, the multiplication sign ...),
// whose UTF-8 lead bytes are below 0xC4. Chinese text shows at its first
// character; each code is converted once.
bool is_latin1(std::string_view big5) {
  static std::array<signed char, 0x10000> known{};  // 1 Latin-1, -1 not, 0 not yet converted
  for (std::size_t i = 0; i < big5.size(); ++i) {
    const auto lead = static_cast<unsigned char>(big5[i]);
    if (lead < 0x80) continue;
    const unsigned trail = i + 1 < big5.size() ? static_cast<unsigned char>(big5[i + 1]) : 0;
    signed char& latin = known[lead * 256 + trail];
    if (latin == 0) {
      latin = 1;
      for (const char c : platform::big5_to_utf8(big5.substr(i, 2)))
        if (static_cast<unsigned char>(c) >= 0xC4) latin = -1;
    }
    if (latin < 0) return false;
    ++i;
  }
  return true;
}

bool is_text_format(const QString& format) {
  return format == QLatin1String("text/plain") || format == QLatin1String("text/plain;charset=utf-8") ||
         format == QLatin1String("UTF8_STRING");
}

// The editor's copy: its private block, held once and shared with a paste
// in this editor, and its text for other programs, made when one asks (a
// large copy is not held again as UTF-8). Text that Latin-1 does not hold
// is listed only as UTF-8: Qt would offer it on X11's STRING and TEXT
// targets too, with '?' for every such character; it is still what
// QMimeData::text() gives.
class CopiedText : public QMimeData {
 public:
  CopiedText(std::shared_ptr<const std::string> block, bool latin1) : block_(std::move(block)), latin1_(latin1) {}
  const std::shared_ptr<const std::string>& block() const { return block_; }
  QStringList formats() const override {
    QStringList list{QString::fromLatin1(CLIPBOARD_PRIVATE_MIME)};
    if (latin1_) list << QStringLiteral("text/plain");
    else list << QStringLiteral("text/plain;charset=utf-8") << QStringLiteral("UTF8_STRING");
    return list;
  }
  bool hasFormat(const QString& format) const override {
    return is_text_format(format) || format == QLatin1String(CLIPBOARD_PRIVATE_MIME);
  }

 protected:
  QVariant retrieveData(const QString& format, QMetaType type) const override {
    // Another program (another editor) gets bytes of its own: a transfer
    // may outlast this copy.
    if (format == QLatin1String(CLIPBOARD_PRIVATE_MIME))
      return QByteArray(block_->data(), static_cast<qsizetype>(block_->size()));
    if (!is_text_format(format)) return QVariant();
    int kind = 0;
    std::string_view text;
    if (!read_private_block(*block_, kind, text)) return QVariant();
    const QByteArray utf8 = utf8_with_lf_ends(text);
    if (type.id() == QMetaType::QString) return QString::fromUtf8(utf8);
    return utf8;
  }

 private:
  std::shared_ptr<const std::string> block_;
  bool latin1_;
};

}  // namespace

void QtClipboard::put(std::string private_block) {
  QClipboard* board = QGuiApplication::clipboard();
  if (!board) return;
  if (private_block.empty()) {
    board->setMimeData(new QMimeData);
    return;
  }
  int kind = 0;
  std::string_view text;
  const bool latin1 = read_private_block(private_block, kind, text) && is_latin1(text);
  auto block = std::make_shared<const std::string>(std::move(private_block));
  board->setMimeData(new CopiedText(std::move(block), latin1));  // the clipboard owns it
}

bool QtClipboard::private_block(ClipboardBytes& out) const {
  const QClipboard* board = QGuiApplication::clipboard();
  const QMimeData* data = board ? board->mimeData() : nullptr;
  if (const auto* own = dynamic_cast<const CopiedText*>(data)) {
    // This editor's own copy is shared, not copied, while the paste reads it.
    out.owner = own->block();
    out.bytes = *own->block();
    return true;
  }
  if (!data || !data->hasFormat(CLIPBOARD_PRIVATE_MIME)) return false;
  auto bytes = std::make_shared<const QByteArray>(data->data(CLIPBOARD_PRIVATE_MIME));
  if (bytes->isEmpty()) return false;
  out.bytes = std::string_view(bytes->constData(), static_cast<std::size_t>(bytes->size()));
  out.owner = std::move(bytes);
  return true;
}

bool QtClipboard::utf8_text(std::string& out) const {
  const QClipboard* board = QGuiApplication::clipboard();
  const QMimeData* data = board ? board->mimeData() : nullptr;
  if (!data || !data->hasText()) return false;
  const QByteArray bytes = data->text().toUtf8();
  out.assign(bytes.constData(), static_cast<std::size_t>(bytes.size()));
  return !out.empty();
}

bool QtClipboard::has_text() const {
  const QClipboard* board = QGuiApplication::clipboard();
  const QMimeData* data = board ? board->mimeData() : nullptr;
  return data && (data->hasFormat(CLIPBOARD_PRIVATE_MIME) || data->hasText());
}

void install_qt_clipboard() {
  static QtClipboard clipboard;
  set_clipboard_host(&clipboard);
}
