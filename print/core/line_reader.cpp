#include "line_reader.h"

#include "common/big5.h"

namespace prentis {

std::string expand_tabs(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    if (c == '\t') {
      do out += ' ';
      while (out.size() % 8 != 0);
    } else {
      out += c;
    }
  }
  return out;
}

std::deque<std::string> split_print_line(std::string_view text, std::size_t max) {
  std::deque<std::string> pieces;
  if (max < 2) max = 2;
  do {
    std::size_t cut = big5::safe_cut(text, max);
    if (cut == 0) cut = std::min(text.size(), max);
    pieces.emplace_back(text.substr(0, cut));
    text.remove_prefix(cut);
  } while (!text.empty());
  return pieces;
}

std::string with_default_code(std::string_view line, std::string_view codes) {
  if (!codes.empty() && codes.back() == ';') codes.remove_suffix(1);
  if (codes.empty()) return std::string(line);
  std::string out = "~";
  out += codes;
  out += ';';
  out += line;
  return out;
}

bool LineReader::next(std::string& line) {
  if (pending_.empty()) {
    std::string raw;
    if (!std::getline(in_, raw)) return false;
    if (!raw.empty() && raw.back() == '\r') raw.pop_back();
    // Most lines are short and have no tab: the line itself.
    if (raw.size() <= kMaxPrintLine && raw.find('\t') == std::string::npos) {
      line = std::move(raw);
      ++count_;
      return true;
    }
    // Pieces of a long line are expanded on their own, as each read of the
    // file would be.
    for (auto& piece : split_print_line(raw)) {
      for (auto& part : split_print_line(expand_tabs(piece))) pending_.push_back(std::move(part));
    }
  }
  line = std::move(pending_.front());
  pending_.pop_front();
  ++count_;
  return true;
}

}  // namespace prentis
