#include "editor/core/clipboard_host.h"

void MemoryClipboard::put(const std::string& private_block, const std::string& utf8_text) {
  private_ = private_block;
  has_private_ = !private_block.empty();
  text_ = utf8_text;
  has_text_ = !utf8_text.empty();
}

bool MemoryClipboard::private_block(std::string& out) const {
  if (!has_private_) return false;
  out = private_;
  return true;
}

bool MemoryClipboard::utf8_text(std::string& out) const {
  if (!has_text_) return false;
  out = text_;
  return true;
}

void MemoryClipboard::clear() { put(std::string(), std::string()); }

namespace {
MemoryClipboard memory_clipboard;
ClipboardHost* installed = nullptr;
}  // namespace

ClipboardHost& clipboard_host() { return installed ? *installed : memory_clipboard; }

void set_clipboard_host(ClipboardHost* host) { installed = host; }
