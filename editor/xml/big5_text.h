#pragma once
// The engine's own Chinese texts are written in UTF-8 here and used as Big5
// like all text inside the engine.
#include <string>
#include <string_view>

#include "platform/codec.h"

inline std::string b5(std::string_view utf8) { return platform::utf8_to_big5(utf8); }
