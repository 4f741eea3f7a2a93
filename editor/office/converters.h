#pragma once
// The outside Word converters. A converter is a command of the settings
// (section QXWORD of the main INI: ToWordCommand, ToTextCommand), whose
// words "%1" and "%2" stand for the source and the target file; without
// one, LibreOffice (soffice or libreoffice, headless) or pandoc when
// installed. Every converter writes into a private work folder first; the
// target is replaced only when the converter ended well and left its file.
#include <string>
#include <vector>

#include "platform/held_folder.h"

enum class ConverterDirection { ToWord, ToText };

struct Conversion {
  bool found = false;     // a converter was configured or installed
  bool ok = false;        // the target was written by this run
  std::string converter;  // the program used (for messages)
  std::string reason;     // why it failed (Big5), empty when ok
};

// The text (Big5 lines, control codes included) into the Word file target.
// A configured command gets the text as the print program reads it; the
// installed tools get it as UTF-8 without control codes, one paragraph a
// line. The format follows target's extension: ".docx", ".odt", ".rtf",
// anything else ".doc" (LibreOffice) or RTF (pandoc, which writes no .doc).
// The target is written following links as trust lets it.
Conversion convert_text_to_word(const std::vector<std::string>& lines, const std::string& target,
                                platform::LinkTrust trust = platform::LinkTrust::Kernel);
// The Word file source into the text file target (UTF-8 from the installed
// tools; whatever a configured command writes).
Conversion convert_word_to_text(const std::string& source, const std::string& target);

// A clear message for the user when no converter is there (Big5).
std::string no_converter_message(ConverterDirection direction);
