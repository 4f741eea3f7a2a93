#pragma once
// The user's two word lists: the user list (words that count as known) and
// the ignore list (words never reported).
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace orthel {

class WordList {
 public:
  enum class Kind { Ignore, User };
  explicit WordList(Kind kind) : kind_(kind) {}

  bool loaded() const { return !stored_.empty(); }
  std::size_t size() const { return stored_.size(); }
  void clear();

  // Drops the list and loads the file; 0 or an error code (no list then).
  // A user-list file below 3 bytes loads as no list.
  int load(const std::string& path);
  // Writes the words, one a line with LF; 0 or an error code. Saved to
  // the file it was loaded from, the list is that file as it is now (other
  // programs may have saved it meanwhile) with this list's additions and
  // deletions since it was loaded made again, read and written under the
  // lock that every read-modify-write of a shared file takes; the list
  // then holds that result. Saved elsewhere, it is written as it is.
  int save(const std::string& path, bool sorted);
  // 0 or an error code; an already listed word changes nothing.
  int add(std::string_view word);
  void remove(std::string_view word);

  // Exact match: the word's length, else 0.
  int find_exact(std::string_view word) const;
  // The longest listed word that text begins with (rules differ for ASCII
  // and Big5 text); 0 when none.
  int find_prefix(const std::uint8_t* text, std::size_t avail) const;
  // The word at a position of the sort order, or nullptr.
  const std::string* sorted_word(std::size_t position) const;

  std::size_t limit() const { return kind_ == Kind::Ignore ? 65536 : 262144; }
  static constexpr std::size_t kMaxWord = 31;

 private:
  int compare(std::string_view a, std::string_view b) const;
  // The words of a file's text, as load takes them.
  int parse(std::string_view text);
  // The words, one a line.
  std::string text(bool sorted) const;
  // add and remove without noting the change.
  int insert(std::string_view word);
  void erase(std::string_view word);
  // Halving over the sort order: found, and the position (or insertion point).
  std::pair<bool, std::size_t> search(std::string_view word) const;
  int err_full() const;
  int err_long() const;

  Kind kind_;
  std::vector<std::string> stored_;   // file order, then additions
  std::vector<std::uint32_t> order_;  // indexes into stored_, in sort order
  std::size_t bytes_ = 0;             // text block size: each word + NUL
  // The file loaded (made absolute) and the changes since: each word's
  // last change, true for added, in the order made.
  std::string origin_;
  std::vector<std::pair<std::string, bool>> changes_;
  void note(std::string_view word, bool added);
};

}  // namespace orthel
