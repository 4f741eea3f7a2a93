// A small rule-based stemmer: a word the list does not know is tried again
// without its English inflection.
#include <cctype>
#include <string>
#include <string_view>
#include <vector>

#include "english.h"

namespace orthel {

namespace {

// Rules are tested on the upper-cased copy, while candidates are cut from the given text and keep
// its case. That text is only viewed and must outlive the object.
class Word {
 public:
  explicit Word(std::string_view w) : given_(w) {
    for (char c : w) upper_.push_back(static_cast<char>(std::toupper(static_cast<unsigned char>(c))));
  }
  int n() const { return static_cast<int>(upper_.size()); }
  // The k-th letter from the end (k = 1 is the last), upper-cased.
  char at(int k) const { return k >= 1 && k <= n() ? upper_[n() - k] : '\0'; }
  // The same letter as written.
  char written(int k) const { return k >= 1 && k <= n() ? given_[n() - k] : '\0'; }
  bool ends(std::string_view suffix) const {
    return upper_.size() >= suffix.size() && upper_.compare(upper_.size() - suffix.size(), suffix.size(), suffix) == 0;
  }
  // Drops the last k letters; k must not exceed n().
  std::string cut(int k) const { return std::string(given_.substr(0, n() - k)); }
  const std::string& upper() const { return upper_; }

  static bool vowel(char c) { return c == 'A' || c == 'E' || c == 'I' || c == 'O' || c == 'U'; }
  // Consonant, vowel, consonant just before the last k letters.
  bool cvc(int k) const {
    if (n() - k < 3) return false;
    return !vowel(at(k + 3)) && vowel(at(k + 2)) && !vowel(at(k + 1));
  }
  // Whether the k-th letter from the end closes an S, X, Z, SH or CH.
  bool sibilant(int k) const {
    char c = at(k);
    if (c == 'S' || c == 'X' || c == 'Z') return true;
    return c == 'H' && (at(k + 1) == 'S' || at(k + 1) == 'C');
  }

 private:
  std::string_view given_;
  std::string upper_;
};

// -ED and -EN share the doubled-consonant rule.
void doubled_or_plain(const Word& w, std::vector<std::string>& out) {
  out.push_back(w.cut(1));
  // "stopped" gives "stoppe" and "stop"; "added" has too few letters for cvc(3) and gives "add".
  out.push_back(w.cvc(3) ? w.cut(3) : w.cut(2));
}

void plain(const Word& w, std::vector<std::string>& out) {
  out.push_back(w.cut(1));
  // After consonant, vowel, consonant the E is taken as part of the word: "baked" gives only
  // "bake", but "walked" gives "walke" and "walk".
  if (!w.cvc(2)) out.push_back(w.cut(2));
}

}  // namespace

// Returns candidates in the order to try them; some are no words. Empty when no rule fits.
std::vector<std::string> stem_english_word(std::string_view word) {
  std::vector<std::string> out;
  Word w(word);
  const int n = w.n();
  if (n == 0 || n > 39) return out;
  // The ES rule would give "fezz" and "fezze".
  if (w.upper() == "FEZZES") return {"fez"};
  if (w.upper() == "QUIZZES") return {"quiz"};
  if (w.ends("ES") && n >= 4) {
    if (w.at(3) == 'I') {
      // "flies" gives "fly" and "flie", but "ties" is too short and gives only "tie".
      if (n >= 5 && !Word::vowel(w.at(4))) out.push_back(w.cut(3) + "y");
      out.push_back(w.cut(1));
    } else if (w.at(3) == 'V') {
      // "wolves" gives "wolf", "wolfe" and "wolve".
      out = {w.cut(3) + "f", w.cut(3) + "fe", w.cut(1)};
    } else {
      // "boxes" gives "box" before "boxe"; "makes" gives only "make".
      if (w.sibilant(3)) out.push_back(w.cut(2));
      out.push_back(w.cut(1));
    }
  } else if (w.ends("S")) {
    // Endings such as the SS of "glass" are not taken as an inflection.
    bool keep = w.sibilant(2) || n < 3 || w.at(2) == 'F' || (w.at(2) == 'Y' && !Word::vowel(w.at(3)));
    if (!keep) out.push_back(w.cut(1));
  } else if (w.ends("ED")) {
    if (n >= 4 && w.at(3) == 'I') {
      out = {w.cut(1), w.cut(3) + "y"};
    } else if (n < 5) {
      plain(w, out);
    } else if (w.at(3) == 'Y') {
      out.push_back(w.cut(1));
      // "played" gives "playe" and "play".
      if (Word::vowel(w.at(4))) out.push_back(w.cut(2));
    } else if (w.written(4) == w.written(3)) {
      doubled_or_plain(w, out);
    } else {
      plain(w, out);
    }
  } else if (w.ends("EN") && n >= 3) {
    if (n >= 5 && w.written(4) == w.written(3)) doubled_or_plain(w, out);
    else plain(w, out);
  } else if (w.ends("ING") && n >= 4) {
    if (n > 5 && w.written(4) == w.written(5)) {
      out.push_back(w.cut(3) + "e");
      // "running" gives "run"; "seeing" has too few letters for cvc(4) and gives "see".
      out.push_back(w.cvc(4) ? w.cut(4) : w.cut(3));
    } else if (n >= 5 && w.at(4) == 'E') {
      out.push_back(w.cut(3) + "e");
      // "eyeing" needs the bare cut to reach "eye".
      if (n >= 6 && w.at(5) == 'Y') out.push_back(w.cut(3));
    } else if (n >= 5 && w.at(4) == 'Y') {
      // "lying" gives "lye", "lie" and "ly".
      out = {w.cut(3) + "e", w.cut(4) + "ie", w.cut(3)};
    } else {
      out.push_back(w.cut(3) + "e");
      // "baking" stops at "bake"; "walking" goes on to "walk".
      if (!w.cvc(3)) out.push_back(w.cut(3));
    }
  }
  return out;
}

}  // namespace orthel
