/*
 * Keeps the lines of a block operation as strings in memory until they are written back together.
 * at() fetches a line through a read-ahead run and keeps an untouched copy beside the working
 * text; store() compares the two, writes the lines that differ and then empties the cache. A
 * reference from at() stays good while other lines are fetched, because map entries do not move,
 * but it dies with store().
 */
#include "editor/document/block_lines.h"

#include <algorithm>

#include "editor/document/current_line.h"
#include "editor/document/document_file.h"
#include "editor/document/document_ring.h"
#include "editor/document/line_store.h"
#include "editor/document/proof_marks.h"
#include "editor/document/big5_bytes.h"

bool pair_cut_at(const std::string& text, int k) {
  if (k < 0 || k + 1 >= static_cast<int>(text.size())) return false;
  return is_double_byte_start(text.data(), k, static_cast<int>(text.size())) != 0;
}

// For two pairs A4 A4 A4 A4 and columns 1..2, column 0 starts a pair cut on the left and column 2
// one cut on the right, so the span becomes 0..3.
ColumnSpan whole_character_columns(const std::string& text, int left, int right) {
  return {left > 0 && pair_cut_at(text, left - 1) ? left - 1 : left, pair_cut_at(text, right) ? right + 1 : right};
}

void trim_to_limit(std::string& text, int limit) {
  if (static_cast<int>(text.size()) <= limit) return;
  // The check below passes limit + 1 as the length so that it may look at the string's terminating
  // null; not being a blank, that null lets a stranded lead byte be recognised.
  text.resize(static_cast<std::size_t>(limit));
  // A lead byte left alone at the end would pair with nothing.
  if (limit > 0 && is_double_byte_start(text.data(), limit - 1, limit + 1)) text[static_cast<std::size_t>(limit - 1)] = ' ';
}

std::string& BlockLines::at(Document* doc, int n) {
  auto key = std::make_pair(doc, n);
  auto it = lines_.find(key);
  if (it != lines_.end()) return it->second.text;
  Entry e;
  if (n < doc->line_count) {
    const int offset = n - ahead_first_;
    if (doc != ahead_doc_ || offset < 0 || offset >= static_cast<int>(ahead_.size())) {
      constexpr int RUN = 1024;
      ahead_.clear();
      ahead_doc_ = nullptr;
      const int last = std::min(doc->line_count - 1, n + RUN - 1);
      // The run counts only if all its lines arrived; otherwise ahead_doc_ stays null and line n
      // is read by itself.
      if (for_each_line_text(*doc, n, last, [&](int, std::string_view t) { ahead_.emplace_back(t); }) == 0 &&
          static_cast<int>(ahead_.size()) == last - n + 1) {
        ahead_doc_ = doc;
        ahead_first_ = n;
      }
    }
    // Moving the text out is fine because lines_ answers later requests for n.
    if (ahead_doc_ == doc) e.before = std::move(ahead_[static_cast<std::size_t>(n - ahead_first_)]);
    else e.before = read_line_text(*doc, n);
  } else {
    e.before = std::string(1, '\n');  // never equal to a line: a new line is always stored
  }
  e.text = n < doc->line_count ? e.before : std::string();
  return lines_.emplace(key, std::move(e)).first->second.text;
}

bool BlockLines::changed() const {
  for (const auto& [key, entry] : lines_)
    if (entry.text != entry.before) return true;
  return false;
}

bool BlockLines::exists(Document* doc, int n) const { return n < doc->line_count || lines_.count({doc, n}) != 0; }

int BlockLines::store(bool moved_whole) {
  if (current_document) commit_current_line();
  int rc = 0;
  Document* last = nullptr;
  int keep = 0;
  // Storing moves a document's current line, so this returns it to the line it had, and reloads
  // the line buffer if the document is the current one.
  auto finish = [&](Document* doc) {
    if (!doc) return;
    seek_line(*doc, std::min(keep, doc->line_count - 1));
    if (doc == current_document) load_current_line(*doc);
  };
  ahead_.clear();
  ahead_doc_ = nullptr;
  Document* stored_doc = nullptr;
  int stored_line = -1;
  // The map sorts by document and then line number, so a document's lines form one run and new
  // lines are appended in ascending order.
  for (auto& [key, entry] : lines_) {
    Document* doc = key.first;
    std::string& text = entry.text;
    if (text == entry.before) continue;
    if (doc != last) {
      finish(last);
      last = doc;
      keep = doc->current_line;
    }
    if (file_options.blank_compress != 2 && !moved_whole) {
      const auto end = text.find_last_not_of(' ');
      text.erase(end == std::string::npos ? 0 : end + 1);
    }
    trim_to_limit(text, LOAD_LINE_MAX_LENGTH);
    const int n = key.second;
    const int length = static_cast<int>(text.size());
    if (n < doc->line_count) {
      // The line after the one just stored is a step away, not a seek.
      const bool next = stored_doc == doc && stored_line == n - 1 && doc->current_line == n - 1;
      if ((next ? next_line(*doc) : seek_line(*doc, n)) != 0 || doc->current_line != n ||
          replace_line(*doc, text.data(), length) != 0) {
        rc = -1;
      } else {
        proof_marks_line_edited(doc, n, entry.before, text);
        stored_doc = doc;
        stored_line = n;
      }
    } else {
      if (append_line(*doc, text.data(), length) != 0) rc = -1;
    }
  }
  finish(last);
  lines_.clear();
  return rc;
}
