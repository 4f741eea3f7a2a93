#pragma once
// The benchmarks' text: prose-like Chinese built from a large phrase list
// (OpenCC's simplified -> traditional phrases, dumped with opencc_dict), the
// same seeded text in each form a benchmark needs: traditional Big5,
// simplified GBK, and simplified and traditional UTF-8. Sentences are runs
// of phrases with full-width punctuation (commas, enumeration commas,
// quotes, question and exclamation marks), paragraphs are wrapped into
// lines of varying length, and a few lines are ASCII (figures, English).
// A page repeated would let caches and branch predictors learn it; this
// text does not repeat.
#include <iconv.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "bench/bench_support.h"

namespace bench {

struct Corpus {
  std::string big5;              // traditional, code page 950, CRLF lines
  std::string gbk;               // simplified, code page 936
  std::string simplified_utf8;   // the GBK text as UTF-8
  std::string traditional_utf8;  // the Big5 text as UTF-8
  std::size_t lines = 0;
};

namespace corpus_detail {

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

// One unit of the text in its four forms.
struct Piece {
  std::string big5, gbk, simplified, traditional;
  int chars = 0;  // characters on the screen (a double-byte one is one)
};

inline bool make_piece(const std::string& simplified, const std::string& traditional, Piece& p) {
  p.big5 = encode(traditional, "CP950");
  p.gbk = encode(simplified, "CP936");
  if (p.big5.empty() || p.gbk.empty()) return false;
  p.simplified = simplified;
  p.traditional = traditional;
  p.chars = 0;
  for (unsigned char c : traditional) p.chars += (c & 0xC0) != 0x80;
  return true;
}

// OpenCC's phrase list as pairs both code pages hold: the simplified phrase
// and its first traditional form.
inline std::vector<Piece> phrases() {
  const std::filesystem::path text = scratch_folder() / "STPhrases.txt";
  const std::string command = "opencc_dict -i /usr/share/opencc/STPhrases.ocd2 -o '" + text.string() +
                              "' -f ocd2 -t text >/dev/null 2>&1";
  if (std::system(command.c_str()) != 0) {
    std::fprintf(stderr, "The corpus needs opencc_dict and OpenCC's STPhrases (Debian opencc, libopencc1.1)\n");
    std::exit(1);
  }
  std::vector<Piece> out;
  std::ifstream in(text);
  Piece p;
  for (std::string line; std::getline(in, line);) {
    const auto tab = line.find('\t');
    if (tab == std::string::npos) continue;
    const auto space = line.find(' ', tab + 1);
    const std::string traditional = line.substr(tab + 1, space == std::string::npos ? std::string::npos : space - tab - 1);
    if (make_piece(line.substr(0, tab), traditional, p)) out.push_back(p);
  }
  std::filesystem::remove(text);
  return out;
}

inline Piece same(const char* utf8) {
  Piece p;
  make_piece(utf8, utf8, p);
  return p;
}

}  // namespace corpus_detail

// The corpus of about big5_bytes bytes of Big5 (the other forms follow the
// same text), built once a process for each size.
inline const Corpus& corpus(std::size_t big5_bytes = 35u << 20) {
  static std::map<std::size_t, Corpus> built;  // its nodes stay where they are
  if (auto at = built.find(big5_bytes); at != built.end()) return at->second;
  using corpus_detail::Piece;
  using corpus_detail::same;
  static const std::vector<Piece> list = corpus_detail::phrases();
  static const Piece comma = same("，"), enum_comma = same("、"), full_stop = same("。"), question = same("？"),
                     exclamation = same("！"), colon = same("："), semicolon = same("；"), open_quote = same("「"),
                     close_quote = same("」");
  static const std::vector<std::string> words = {"the", "index", "of", "page", "Table", "version", "report",
                                                 "and", "file", "data", "ISBN", "Chapter", "price", "USD"};
  std::mt19937 random(20261215);
  Corpus c;
  // The current line in each form; flushed with CRLF.
  Piece line;
  auto add = [&](const Piece& p) {
    line.big5 += p.big5;
    line.gbk += p.gbk;
    line.simplified += p.simplified;
    line.traditional += p.traditional;
    line.chars += p.chars;
  };
  auto end_line = [&] {
    for (auto [text, out] : {std::pair{&line.big5, &c.big5}, {&line.gbk, &c.gbk},
                             {&line.simplified, &c.simplified_utf8}, {&line.traditional, &c.traditional_utf8}}) {
      *out += *text;
      *out += "\r\n";
      text->clear();
    }
    line.chars = 0;
    ++c.lines;
  };
  auto ascii = [&](const std::string& s) { add(same(s.c_str())); };
  while (c.big5.size() < big5_bytes) {
    const unsigned kind = random() % 100;
    if (kind < 4) {  // an ASCII line: a few words and figures
      const int n = 2 + static_cast<int>(random() % 9);
      for (int w = 0; w < n; ++w) {
        if (w) ascii(" ");
        ascii(random() % 4 == 0 ? std::to_string(random() % 100000) : words[random() % words.size()]);
      }
      end_line();
      continue;
    }
    if (kind < 8) {  // a blank line between paragraphs
      end_line();
      continue;
    }
    // A paragraph: sentences of phrases, wrapped at a width of its own
    // (a short line now and then ends it).
    const int width = 16 + static_cast<int>(random() % 60);
    const int sentences = 1 + static_cast<int>(random() % 6);
    for (int s = 0; s < sentences; ++s) {
      const bool quoted = random() % 10 == 0;
      if (quoted) add(open_quote);
      const int clauses = 1 + static_cast<int>(random() % 4);
      for (int k = 0; k < clauses; ++k) {
        const int n = 1 + static_cast<int>(random() % 5);
        for (int w = 0; w < n; ++w) {
          // Wrapped before a phrase: punctuation never opens a line.
          if (line.chars >= width) end_line();
          if (random() % 40 == 0) ascii(std::to_string(random() % 2000));
          else add(list[random() % list.size()]);
          if (w + 1 < n && random() % 12 == 0) add(enum_comma);
        }
        if (k + 1 < clauses) {
          const unsigned r = random() % 20;
          add(r == 0 ? colon : r == 1 ? semicolon : comma);
        }
      }
      if (quoted) add(close_quote);
      const unsigned r = random() % 12;
      add(r == 0 ? question : r == 1 ? exclamation : full_stop);
    }
    if (line.chars > 0) end_line();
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
  return "phrase corpus, " + form + ", " + size;
}

}  // namespace bench
