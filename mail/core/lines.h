#pragma once
// Line lists and line streams shared by the message and protocol code.
#include <functional>
#include <string>
#include <vector>

namespace postrel {

using Lines = std::vector<std::string>;

// Yields the lines of a message one at a time (without CR LF); returns false
// when there are no more. Lets a large attachment be encoded while it is
// sent instead of being held whole in memory.
using LineSource = std::function<bool(std::string& line)>;

inline LineSource SourceOf(const Lines& lines) {
  return [&lines, i = std::size_t{0}](std::string& line) mutable {
    if (i >= lines.size()) return false;
    line = lines[i++];
    return true;
  };
}

}  // namespace postrel
