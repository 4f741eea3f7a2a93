/*
 * Keeps a word list in memory and on disk. Words sit in stored_ in file order while order_ holds
 * their indexes in sort order, so look-ups halve over order_ and a save can write either order.
 * Loading parses a file and remembers its name; add and remove then edit the list and note the
 * change, and saving to the same file replays those changes on the file's current words. insert
 * and erase keep stored_, order_ and bytes_ in step but note nothing, which is what the replay
 * needs.
 */
#include "word_list.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>

#include "errors.h"
#include "platform/atomic_file.h"
#include "platform/regular_file.h"

namespace orthel {

void WordList::clear() {
  stored_.clear();
  order_.clear();
  bytes_ = 0;
  origin_.clear();
  changes_.clear();
}

namespace {

// The same file whatever way its name was written.
std::string absolute_name(const std::string& path) {
  std::error_code ec;
  const std::filesystem::path p = std::filesystem::weakly_canonical(path, ec);
  return ec ? std::filesystem::absolute(path, ec).lexically_normal().string() : p.string();
}

}  // namespace

int WordList::err_full() const { return kind_ == Kind::Ignore ? kErrIgnoreFull : kErrUserFull; }
int WordList::err_long() const { return kind_ == Kind::Ignore ? kErrIgnoreWordLong : kErrUserWordLong; }

int WordList::compare(std::string_view a, std::string_view b) const {
  if (kind_ == Kind::Ignore) {
    // The locale's collation, case-sensitive, as the list was always sorted.
    std::string x(a), y(b);
    int c = std::strcoll(x.c_str(), y.c_str());
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
  }
  std::size_t n = std::min(a.size(), b.size());
  int c = n ? std::memcmp(a.data(), b.data(), n) : 0;
  if (c != 0) return c < 0 ? -1 : 1;
  return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

std::pair<bool, std::size_t> WordList::search(std::string_view word) const {
  std::size_t lo = 0, hi = order_.size();
  while (lo < hi) {
    std::size_t mid = (lo + hi) / 2;
    int c = compare(word, stored_[order_[mid]]);
    if (c == 0) return {true, mid};
    if (c < 0) hi = mid; else lo = mid + 1;
  }
  return {false, lo};
}

int WordList::load(const std::string& path) {
  clear();
  bool ignore = kind_ == Kind::Ignore;
  std::string text;
  // Only a plain file: /dev/zero would be read for ever, a FIFO block.
  std::string error;
  if (!platform::read_regular_file(path, SIZE_MAX, text, error)) return ignore ? kErrIgnoreOpen : kErrUserOpen;
  const int err = parse(text);
  if (err == 0) origin_ = absolute_name(path);
  return err;
}

// Lines go to a local vector and reach stored_ only after the loop, so an over-long line leaves
// the list empty, not half filled. origin_ and changes_ are not touched.
int WordList::parse(std::string_view text) {
  stored_.clear();
  order_.clear();
  bytes_ = 0;
  bool ignore = kind_ == Kind::Ignore;
  if (text.size() >= limit()) return err_full();
  if (!ignore && text.size() < 3) return 0;
  std::vector<std::string> words;
  std::size_t pos = 0;
  int warning = 0;
  while (pos < text.size()) {
    std::size_t end = text.find('\n', pos);
    if (end == std::string::npos) end = text.size();
    std::string_view line(text.data() + pos, end - pos);
    pos = end + 1;
    while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) line.remove_prefix(1);
    while (!line.empty() && (line.back() == '\r' || line.back() == '\n' || line.back() == ' '))
      line.remove_suffix(1);
    if (line.empty()) continue;
    if (line.size() > kMaxWord) return err_long();
    // Two bytes with a first byte of 0x80 or more are a single Big5 character; the user list skips
    // it and carries on, and the warning is set once at the end.
    if (!ignore && line.size() == 2 && static_cast<unsigned char>(line[0]) >= 0x80) {
      warning = kErrUserSingleChar;
      continue;
    }
    words.emplace_back(line);
  }
  stored_ = std::move(words);
  for (auto& w : stored_) bytes_ += w.size() + 1;
  order_.resize(stored_.size());
  for (std::size_t i = 0; i < order_.size(); ++i) order_[i] = static_cast<std::uint32_t>(i);
  std::stable_sort(order_.begin(), order_.end(),
                   [this](std::uint32_t a, std::uint32_t b) { return compare(stored_[a], stored_[b]) < 0; });
  if (warning) set_warning(warning);
  return 0;
}

std::string WordList::text(bool sorted) const {
  std::string out;
  for (std::size_t i = 0; i < stored_.size(); ++i) {
    out += stored_[sorted ? order_[i] : i];
    out += '\n';
  }
  return out;
}

int WordList::save(const std::string& path, bool sorted) {
  const int cannot = kind_ == Kind::Ignore ? kErrIgnoreOpen : kErrUserOpen;
  // A copy saved elsewhere leaves origin_ and changes_ alone, so the changes are still due when
  // the loaded file itself is saved.
  if (origin_.empty() || absolute_name(path) != origin_) {
    if (!platform::write_file_atomically(path, text(sorted))) return cannot;
    return 0;
  }
  // Another program may have saved the list since it was loaded: its words
  // stay, and only what this list changed is made again on top of them.
  int err = 0;
  WordList merged(kind_);
  const bool written = platform::update_file_atomically(path, [&](std::string& bytes) {
    if ((err = merged.parse(bytes)) != 0) return false;  // never written over
    // Replayed in the order made. Erasing a word the file no longer has, or inserting one it
    // already has, does nothing and is no error.
    for (const auto& [word, added] : changes_) {
      if (!added) {
        merged.erase(word);
      } else if ((err = merged.insert(word)) != 0) {
        return false;
      }
    }
    bytes = merged.text(sorted);
    return true;
  });
  if (err) return err;
  if (!written) return cannot;
  // merged was only parsed, so it knows no file and holds no changes; with the origin handed on,
  // the next save starts from an empty change list. On either error return above, this list keeps
  // its words and its pending changes.
  merged.origin_ = origin_;
  *this = std::move(merged);
  return 0;
}

// A word has at most one entry: adding and then removing it leaves just the removal, at the end of
// the list.
void WordList::note(std::string_view word, bool added) {
  const auto same = [&](const auto& change) { return change.first == word; };
  changes_.erase(std::remove_if(changes_.begin(), changes_.end(), same), changes_.end());
  changes_.emplace_back(word, added);
}

int WordList::add(std::string_view word) {
  const int err = insert(word);
  // insert also gives 0 for a word already listed, so that is noted too, and a save puts the word
  // back if another program has deleted it meanwhile.
  if (err == 0) note(word, true);
  return err;
}

void WordList::remove(std::string_view word) {
  // An unlisted word is not noted, so a save does not delete it if another program has added it.
  if (!search(word).first) return;
  erase(word);
  note(word, false);
}

int WordList::insert(std::string_view word) {
  // A word the file could not hold again (too long, or breaking a line)
  // is refused here, so that saving never makes the list unloadable.
  if (word.empty() || word.find_first_of("\r\n") != std::string_view::npos) return err_long();
  if (word.size() > kMaxWord) return err_long();
  // Looked up before the size test, so adding a listed word succeeds even when the list is full.
  auto [found, at] = search(word);
  if (found) return 0;
  if (bytes_ + word.size() + 1 > limit()) return err_full();
  stored_.emplace_back(word);
  order_.insert(order_.begin() + static_cast<std::ptrdiff_t>(at), static_cast<std::uint32_t>(stored_.size() - 1));
  bytes_ += word.size() + 1;
  return 0;
}

void WordList::erase(std::string_view word) {
  auto [found, at] = search(word);
  if (!found) return;
  // Copied before anything moves, as the indexes above it must close the gap: with order_ {2, 0,
  // 1}, erasing at position 1 drops index 0 and leaves {2, 1}, which becomes {1, 0}.
  std::uint32_t index = order_[at];
  bytes_ -= stored_[index].size() + 1;
  stored_.erase(stored_.begin() + index);
  order_.erase(order_.begin() + static_cast<std::ptrdiff_t>(at));
  for (auto& i : order_)
    if (i > index) --i;
}

int WordList::find_exact(std::string_view word) const {
  return search(word).first ? static_cast<int>(word.size()) : 0;
}

const std::string* WordList::sorted_word(std::size_t position) const {
  return position < order_.size() ? &stored_[order_[position]] : nullptr;
}

int WordList::find_prefix(const std::uint8_t* text, std::size_t avail) const {
  if (order_.empty() || avail == 0) return 0;
  auto starts_with = [&](const std::string& w) {
    return w.size() <= avail && std::memcmp(text, w.data(), w.size()) == 0;
  };
  if (text[0] < 0x80) {
    std::size_t lo = 0, hi = order_.size();
    while (lo < hi) {
      std::size_t mid = (lo + hi) / 2;
      const std::string& w = stored_[order_[mid]];
      std::size_t n = std::min(w.size(), avail);
      int c = n ? std::memcmp(text, w.data(), n) : 0;
      if (c == 0 && avail < w.size()) c = -1;
      if (c == 0) return static_cast<int>(w.size());
      if (c < 0) hi = mid; else lo = mid + 1;
    }
    return 0;
  }
  if (avail < 2) return 0;
  // Some word with the same first character, then the longest of its
  // neighbours that share it and that the text begins with.
  auto first_two = [&](const std::string& w) {
    // A one-byte word cannot match here; it only steers the halving, which goes past it when its
    // byte is not above the text's first.
    if (w.size() < 2) return static_cast<unsigned char>(w[0]) <= text[0] ? 1 : -1;
    return std::memcmp(text, w.data(), 2);
  };
  std::size_t lo = 0, hi = order_.size(), hit = order_.size();
  while (lo < hi) {
    std::size_t mid = (lo + hi) / 2;
    int c = first_two(stored_[order_[mid]]);
    if (c == 0) {
      hit = mid;
      break;
    }
    if (c < 0) hi = mid; else lo = mid + 1;
  }
  if (hit == order_.size()) return 0;
  std::size_t best = 0;
  auto same_lead = [&](std::size_t i) {
    const std::string& w = stored_[order_[i]];
    return w.size() >= 2 && std::memcmp(w.data(), text, 2) == 0;
  };
  // i-- tests before it lowers, so the walk starts at hit itself and position 0 is still looked
  // at.
  for (std::size_t i = hit + 1; i-- > 0 && same_lead(i);)
    if (starts_with(stored_[order_[i]])) best = std::max(best, stored_[order_[i]].size());
  for (std::size_t i = hit + 1; i < order_.size() && same_lead(i); ++i)
    if (starts_with(stored_[order_[i]])) best = std::max(best, stored_[order_[i]].size());
  // A match of 2 bytes is a lone character and counts as none; two characters give 4.
  return best >= 3 ? static_cast<int>(best) : 0;
}

}  // namespace orthel
