#pragma once
// The benchmarks' corpus: the real Traditional Chinese text of
// bench/zh_tw_text.h (a manual's prose, tables and commands) repeated to the
// size a benchmark asks for, in each form a benchmark needs: traditional
// Big5, simplified GBK, and simplified and traditional UTF-8, CR LF lines.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "bench/bench_support.h"
#include "bench/zh_tw_text.h"

namespace bench {

struct Corpus {
  std::string big5;              // traditional, code page 950, CRLF lines
  std::string gbk;               // simplified, code page 936
  std::string simplified_utf8;   // the GBK text as UTF-8
  std::string traditional_utf8;  // the Big5 text as UTF-8
  std::size_t lines = 0;
};

// The corpus of about big5_bytes bytes of Big5 (the other forms follow the
// same text), built once a process for each size.
inline const Corpus& corpus(std::size_t big5_bytes = 35u << 20) {
  static std::map<std::size_t, Corpus> built;  // its nodes stay where they are
  if (auto at = built.find(big5_bytes); at != built.end()) return at->second;
  const std::vector<TextLine>& lines = zh_tw_lines();
  Corpus c;
  for (std::size_t n = 0; c.big5.size() < big5_bytes; ++n) {
    const TextLine& l = lines[n % lines.size()];
    for (auto [text, out] : {std::pair{&l.big5, &c.big5}, {&l.gbk, &c.gbk}, {&l.simplified, &c.simplified_utf8},
                             {&l.traditional, &c.traditional_utf8}}) {
      *out += *text;
      *out += "\r\n";
    }
    ++c.lines;
  }
  return built.emplace(big5_bytes, std::move(c)).first->second;
}

// One form of the corpus written to a file in the scratch folder (once).
// "big5-lf" and "gbk-lf" are those texts with LF line ends alone, so that
// nearly every line ends in a Chinese character or full-width punctuation
// right before its line feed; "big5-line" and "gbk-line" have no line ends
// at all: one line.
inline std::filesystem::path corpus_file(const std::string& form, std::size_t big5_bytes = 35u << 20) {
  const Corpus& c = corpus(big5_bytes);
  const std::filesystem::path path = scratch_folder() / (form + "-" + std::to_string(big5_bytes >> 20) + "MB.txt");
  if (std::filesystem::exists(path)) return path;
  const bool lf = form.ends_with("-lf"), one_line = form.ends_with("-line");
  const std::string base = form.substr(0, form.size() - (lf ? 3 : one_line ? 5 : 0));
  const std::string& text = base == "big5" ? c.big5
                            : base == "gbk" ? c.gbk
                            : base == "simplified-utf8" ? c.simplified_utf8
                                                        : c.traditional_utf8;
  std::string changed;
  if (lf || one_line) {
    changed.reserve(text.size());
    for (const char ch : text)
      if (ch != '\r' && !(one_line && ch == '\n')) changed += ch;
  }
  std::ofstream(path, std::ios::binary) << (lf || one_line ? changed : text);
  return path;
}

// How a row of the README's table names the corpus.
inline std::string corpus_name(const std::string& form, std::size_t bytes) {
  char size[32];
  std::snprintf(size, sizeof size, "%.0f MB", static_cast<double>(bytes) / 1e6);
  return "zh_TW manual corpus, " + form + ", " + size;
}

}  // namespace bench
