#pragma once
// The desktop clipboard as the engine sees it: the editor's own format
// ("TessaryDoc": the mark kind, the length and the Big5 text) and plain
// UTF-8 text for other programs, made from the editor's block only when one
// asks for it (a large copy is held once, not again as UTF-8). The headless
// host keeps the block in memory; the Qt front end installs one over
// QClipboard.
#include <memory>
#include <string>
#include <string_view>

// Bytes on the clipboard as they lie there, kept alive by owner while they
// are used, so that a large paste reads them without a copy of its own.
struct ClipboardBytes {
  std::shared_ptr<const void> owner;
  std::string_view bytes;
};

class ClipboardHost {
 public:
  virtual ~ClipboardHost() = default;
  // Replaces the whole clipboard with the editor's own block (see
  // make_private_block); an empty block empties the clipboard.
  virtual void put(std::string private_block) = 0;
  // False when the format is not on the clipboard.
  virtual bool private_block(ClipboardBytes& out) const = 0;
  virtual bool utf8_text(std::string& out) const = 0;
  // Whether either format is there, without reading it.
  virtual bool has_text() const = 0;
};

// The in-process clipboard of headless runs and tests.
class MemoryClipboard : public ClipboardHost {
 public:
  void put(std::string private_block) override;
  bool private_block(ClipboardBytes& out) const override;
  bool utf8_text(std::string& out) const override;
  bool has_text() const override;
  // Text another program put there (UTF-8), replacing the whole clipboard.
  void put_outside_text(std::string utf8);
  void clear();

 private:
  std::shared_ptr<const std::string> block_;
  std::string outside_;
};

// The clipboard in use (a MemoryClipboard until a front end installs its own).
ClipboardHost& clipboard_host();
// nullptr goes back to the in-memory clipboard.
void set_clipboard_host(ClipboardHost* host);
// The MIME type the private format travels under.
inline constexpr const char* CLIPBOARD_PRIVATE_MIME = "application/x-tessarydoc";

// The private block: the kind (1 line, 2 block, 3 character), a byte, the
// text's length (32 bits, little-endian), then the Big5 text.
inline constexpr std::size_t CLIPBOARD_HEADER_SIZE = 6;
std::string make_private_block(int kind, std::string text);
// Writes the header over the first CLIPBOARD_HEADER_SIZE bytes of a block
// whose text was made after room left for it: a large copy is not moved.
void fill_private_header(std::string& block, int kind);
// The kind and the text of a block; false when it is malformed. The text
// ends at its length or at a NUL, whichever comes first.
bool read_private_block(std::string_view block, int& kind, std::string_view& text);
