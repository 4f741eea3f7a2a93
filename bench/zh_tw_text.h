#pragma once
// The benchmarks' text: real Traditional Chinese prose, the Taiwan
// translation of the Debian Reference manual as its Debian package ships it
// in plain text (debian-reference-zh-tw, GPL-2+, read where it is
// installed, never copied into the tree). Its lines are what a user's
// document holds: prose wrapped at 60 to 75 columns with commands and
// names in it, tables, blank lines between paragraphs; of the lines that
// are ASCII alone (command examples, listings) one in five is kept, so that
// about one line in twenty is ASCII. A line both code pages cannot hold
// whole is left out (a handful: 爲, 啓, 着 ...). Each line comes in the four
// forms the benchmarks need: Big5, and the same text in simplified
// characters and mainland words (OpenCC's tw2sp) in GBK, both also as UTF-8.
#include <iconv.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace bench {

inline constexpr const char* kZhTwSource = "/usr/share/debian-reference/debian-reference.zh-tw.txt.gz";

struct TextLine {
  std::string big5, gbk, simplified, traditional;  // without a line end
};

namespace zh_tw_detail {

// text in the code page, or empty when it cannot hold all of it.
inline std::string encode(const std::string& utf8, const char* code_page) {
  iconv_t cd = iconv_open(code_page, "UTF-8");
  if (cd == reinterpret_cast<iconv_t>(-1)) return {};
  std::string out(utf8.size() * 2 + 8, '\0');
  char* in = const_cast<char*>(utf8.data());
  std::size_t in_left = utf8.size(), out_left = out.size();
  char* op = out.data();
  const bool ok = iconv(cd, &in, &in_left, &op, &out_left) != static_cast<std::size_t>(-1) && in_left == 0;
  iconv_close(cd);
  if (!ok) return {};
  out.resize(out.size() - out_left);
  return out;
}

inline bool ascii_only(const std::string& s) {
  for (unsigned char c : s)
    if (c >= 0x80) return false;
  return true;
}

inline bool blank(const std::string& s) { return s.find_first_not_of(" \t") == std::string::npos; }

inline std::vector<std::string> read_lines(const std::string& command) {
  std::vector<std::string> out;
  std::FILE* f = ::popen(command.c_str(), "r");
  if (!f) return out;
  std::string line;
  for (int c; (c = std::fgetc(f)) != EOF;) {
    if (c != '\n') {
      line += static_cast<char>(c);
      continue;
    }
    out.push_back(line);
    line.clear();
  }
  if (!line.empty()) out.push_back(line);
  ::pclose(f);
  return out;
}

[[noreturn]] inline void missing(const char* what) {
  std::fprintf(stderr, "The benchmarks' text needs %s (Debian debian-reference-zh-tw, opencc)\n", what);
  std::exit(1);
}

}  // namespace zh_tw_detail

// A UTF-8 text in Big5 (empty when Big5 cannot hold it all).
inline std::string big5(const char* utf8) { return zh_tw_detail::encode(utf8, "CP950"); }

// The manual's lines in their four forms, read once a process.
inline const std::vector<TextLine>& zh_tw_lines() {
  static const std::vector<TextLine> lines = [] {
    using namespace zh_tw_detail;
    if (!std::filesystem::exists(kZhTwSource)) missing(kZhTwSource);
    std::vector<std::string> chosen;
    int ascii_seen = 0;
    for (std::string line : read_lines(std::string("gzip -dc '") + kZhTwSource + "'")) {
      // The text dump's no-break spaces are spaces.
      for (std::size_t at; (at = line.find("\xC2\xA0")) != std::string::npos;) line.replace(at, 2, " ");
      while (!line.empty() && (line.back() == ' ' || line.back() == '\r')) line.pop_back();
      if (blank(line)) {
        if (!chosen.empty() && !chosen.back().empty()) chosen.emplace_back();
        continue;
      }
      if (ascii_only(line) && ascii_seen++ % 5 != 0) continue;
      chosen.push_back(line);
    }
    // The simplified form, line for line.
    const char* tmp = std::getenv("TMPDIR");
    const std::filesystem::path folder = tmp && *tmp ? tmp : "/tmp";
    const std::filesystem::path in = folder / ("zh-tw-" + std::to_string(::getpid()) + ".txt");
    const std::filesystem::path out = folder / ("zh-cn-" + std::to_string(::getpid()) + ".txt");
    {
      std::ofstream f(in, std::ios::binary);
      for (const std::string& l : chosen) f << l << '\n';
    }
    std::vector<std::string> simplified;
    if (std::system(("opencc -c tw2sp.json -i '" + in.string() + "' -o '" + out.string() + "'").c_str()) == 0)
      simplified = read_lines("cat '" + out.string() + "'");
    std::filesystem::remove(in);
    std::filesystem::remove(out);
    if (simplified.size() != chosen.size()) missing("opencc");
    std::vector<TextLine> made;
    for (std::size_t i = 0; i < chosen.size(); ++i) {
      TextLine t{encode(chosen[i], "CP950"), encode(simplified[i], "CP936"), simplified[i], chosen[i]};
      if (!chosen[i].empty() && (t.big5.empty() || t.gbk.empty())) continue;
      made.push_back(std::move(t));
    }
    return made;
  }();
  return lines;
}

// The manual's lines over and over, from the first, CR LF ended, until
// `bytes` of Big5 are written or `max_lines` lines. Written a piece at a
// time, so that this process stays small: a child it spawns starts in its
// parent's memory, and its peak would count the text.
inline void write_zh_tw_big5(const std::filesystem::path& path, std::size_t bytes,
                             std::size_t max_lines = static_cast<std::size_t>(-1)) {
  const std::vector<TextLine>& lines = zh_tw_lines();
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return;
  std::string piece;
  std::size_t written = 0;
  for (std::size_t n = 0; n < max_lines; ++n) {
    const std::string& line = lines[n % lines.size()].big5;
    if (written + piece.size() + line.size() + 2 > bytes) break;
    piece += line;
    piece += "\r\n";
    if (piece.size() >= (1 << 20)) {
      std::fwrite(piece.data(), 1, piece.size(), f);
      written += piece.size();
      piece.clear();
    }
  }
  std::fwrite(piece.data(), 1, piece.size(), f);
  std::fclose(f);
}

}  // namespace bench
