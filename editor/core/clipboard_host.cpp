/*
 * Packs text behind a small header and keeps a clipboard in memory. MemoryClipboard holds either a
 * private block or outside UTF-8 text, and putting one drops the other. Callers reach it through
 * clipboard_host unless another host is installed, which is not owned here and must outlive its
 * use.
 */
#include "editor/core/clipboard_host.h"

#include <cstdint>

#include "platform/codec.h"

// The block must already hold CLIPBOARD_HEADER_SIZE bytes, or the subtraction wraps. A 300-byte
// text stores its length as 2C 01 00 00.
void fill_private_header(std::string& block, int kind) {
  block[0] = static_cast<char>(kind);
  block[1] = '\0';
  const auto n = static_cast<std::uint32_t>(block.size() - CLIPBOARD_HEADER_SIZE);
  for (int i = 0; i < 4; ++i) block[static_cast<std::size_t>(2 + i)] = static_cast<char>((n >> (8 * i)) & 0xFF);
}

std::string make_private_block(int kind, std::string text) {
  text.insert(0, CLIPBOARD_HEADER_SIZE, '\0');
  fill_private_header(text, kind);
  return text;
}

bool read_private_block(std::string_view block, int& kind, std::string_view& text) {
  if (block.size() < CLIPBOARD_HEADER_SIZE) return false;
  kind = static_cast<unsigned char>(block[0]);
  if (kind < 1 || kind > 3) return false;
  std::uint32_t n = 0;
  // Without the unsigned char cast, a byte from 0x80 up could sign-extend and set the higher bits
  // of n.
  for (int i = 0; i < 4; ++i) n |= static_cast<std::uint32_t>(static_cast<unsigned char>(block[static_cast<std::size_t>(2 + i)])) << (8 * i);
  // substr cuts a length larger than the bytes present, so a shortened block still yields its
  // text.
  text = block.substr(CLIPBOARD_HEADER_SIZE, n);
  text = text.substr(0, text.find('\0'));
  return true;
}

void MemoryClipboard::put(std::string private_block) {
  outside_.clear();
  block_ = private_block.empty() ? nullptr : std::make_shared<const std::string>(std::move(private_block));
}

void MemoryClipboard::put_outside_text(std::string utf8) {
  block_ = nullptr;
  outside_ = std::move(utf8);
}

bool MemoryClipboard::private_block(ClipboardBytes& out) const {
  if (!block_) return false;
  // Sharing ownership keeps out.bytes valid after a later put replaces block_.
  out.owner = block_;
  out.bytes = *block_;
  return true;
}

bool MemoryClipboard::utf8_text(std::string& out) const {
  if (block_) {
    int kind = 0;
    std::string_view text;
    if (!read_private_block(*block_, kind, text) || text.empty()) return false;
    out = platform::big5_to_utf8(text);
    return true;
  }
  if (outside_.empty()) return false;
  out = outside_;
  return true;
}

bool MemoryClipboard::has_text() const { return block_ || !outside_.empty(); }

void MemoryClipboard::clear() { put(std::string()); }

namespace {
MemoryClipboard memory_clipboard;
ClipboardHost* installed = nullptr;
}  // namespace

ClipboardHost& clipboard_host() { return installed ? *installed : memory_clipboard; }

void set_clipboard_host(ClipboardHost* host) { installed = host; }
