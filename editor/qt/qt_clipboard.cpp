#include "editor/qt/qt_clipboard.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

void QtClipboard::put(const std::string& private_block, const std::string& utf8_text) {
  QClipboard* board = QGuiApplication::clipboard();
  if (!board) return;
  auto* data = new QMimeData;
  if (!private_block.empty())
    data->setData(CLIPBOARD_PRIVATE_MIME, QByteArray(private_block.data(), static_cast<qsizetype>(private_block.size())));
  if (!utf8_text.empty()) data->setText(QString::fromUtf8(utf8_text.data(), static_cast<qsizetype>(utf8_text.size())));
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
