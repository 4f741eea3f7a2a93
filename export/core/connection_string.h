#pragma once
// A connection string's parts ("KEY=value" between semicolons), read the
// same way wherever one is looked into.
#include <string>
#include <string_view>
#include <vector>

namespace dabrix {

// The parts between the semicolons, as they stand (an empty one after a
// last semicolon included).
std::vector<std::string_view> connection_parts(std::string_view connection);

// A part's key: what stands before its "=" (the whole part without one),
// blanks left out.
std::string connection_key(std::string_view part);

}  // namespace dabrix
