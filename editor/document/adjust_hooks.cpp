#include "editor/document/adjust_hooks.h"

#include <string>
#include <strings.h>

#include "editor/command/set_options.h"

int adjust_calls = 0;

bool is_adjust_char(const char* bytes, int n) {
  const std::string* value = option_value("ADJUSTCHAR");
  if (!value || !bytes || n < 1) return false;
  // [set adjustchar text n1 n2 ...]: the text is the first word; "on" and
  // "off" only switch the stops.
  const std::string text = value->substr(0, value->find(' '));
  if (text.empty() || strcasecmp(text.c_str(), "on") == 0 || strcasecmp(text.c_str(), "off") == 0) return false;
  return text == std::string(bytes, static_cast<std::size_t>(n));
}

void align_to_adjust_stop() { ++adjust_calls; }
