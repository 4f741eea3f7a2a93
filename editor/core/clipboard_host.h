#pragma once
// The desktop clipboard as the engine sees it: the editor's own format
// ("TessaryDoc": the mark kind, the length and the Big5 text) and plain
// UTF-8 text for other programs. The headless host keeps both in memory;
// the Qt front end installs one over QClipboard.
#include <string>

class ClipboardHost {
 public:
  virtual ~ClipboardHost() = default;
  // Replaces the whole clipboard; an empty private block leaves that format off.
  virtual void put(const std::string& private_block, const std::string& utf8_text) = 0;
  // False when the format is not on the clipboard.
  virtual bool private_block(std::string& out) const = 0;
  virtual bool utf8_text(std::string& out) const = 0;
};

// The in-process clipboard of headless runs and tests.
class MemoryClipboard : public ClipboardHost {
 public:
  void put(const std::string& private_block, const std::string& utf8_text) override;
  bool private_block(std::string& out) const override;
  bool utf8_text(std::string& out) const override;
  void clear();

 private:
  std::string private_;
  std::string text_;
  bool has_private_ = false;
  bool has_text_ = false;
};

// The clipboard in use (a MemoryClipboard until a front end installs its own).
ClipboardHost& clipboard_host();
// nullptr goes back to the in-memory clipboard.
void set_clipboard_host(ClipboardHost* host);
// The MIME type the private format travels under.
inline constexpr const char* CLIPBOARD_PRIVATE_MIME = "application/x-tessarydoc";
