#pragma once
// The desktop clipboard through QClipboard: the private format under its own
// MIME type, the text as UTF-8 with LF line ends for other programs (also as
// Latin-1 where that holds it whole); the paste takes CR LF, LF and CR
// line ends of other programs alike.
#include "editor/core/clipboard_host.h"

class QtClipboard : public ClipboardHost {
 public:
  void put(const std::string& private_block, const std::string& utf8_text) override;
  bool private_block(std::string& out) const override;
  bool utf8_text(std::string& out) const override;
};

// Installs a QtClipboard as the engine's clipboard (needs a QGuiApplication).
void install_qt_clipboard();
