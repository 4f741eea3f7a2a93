#pragma once
// The desktop clipboard through QClipboard: the private format under its own
// MIME type, and the text for other programs as UTF-8 with LF line ends
// (also as Latin-1 where that holds it whole), made from the private block
// only when a program asks for it; the paste takes CR LF, LF and CR line
// ends of other programs alike.
#include "editor/core/clipboard_host.h"

class QtClipboard : public ClipboardHost {
 public:
  void put(std::string private_block) override;
  bool private_block(ClipboardBytes& out) const override;
  bool utf8_text(std::string& out) const override;
  bool has_text() const override;
};

// Installs a QtClipboard as the engine's clipboard (needs a QGuiApplication).
void install_qt_clipboard();
