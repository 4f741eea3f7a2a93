#include "editor/document/undo_journal.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>
#include <optional>
#include <strings.h>

#include "editor/document/cursor_motion_commands.h"
#include "editor/core/errors.h"
#include "editor/core/system_variables.h"
#include "editor/document/command_line_undo.h"
#include "editor/document/current_line.h"
#include "editor/document/document_ring.h"
#include "editor/document/large_pages.h"
#include "editor/document/line_block.h"
#include "editor/document/line_store.h"
#include "editor/document/typing_mode.h"
#include "editor/core/host.h"
#include "editor/core/messages.h"
#include "editor/document/document_hooks.h"
#include "platform/terminal_text.h"

UndoJournal undo_journal;
RedoJournal redo_journal;
std::uint8_t undo_enabled = 1;
bool undo_boundary = false;
std::size_t undo_record_limit = 20000;
std::size_t undo_byte_limit = 8u << 20;

namespace {

int suspended = 0;
int last_step_records = 0;  // records the newest step added (a join adds two)
Document* last_step_command_line = nullptr;  // the newest step saved this command line
struct PendingRange {
  Document* doc = nullptr;
  int first = 0, last = 0, second = 0, return_line = 0;
} pending_range;
std::int32_t backup_variable = 1;  // what %Backup reads
// The unit in progress outgrew the journal (or the user let it go ahead
// as such): its further steps are not recorded, up to the next unit.
bool unit_lost = false;
Document* lost_in = nullptr;  // the document its steps were last forgotten in
bool redo_lost = false;       // the same for the redo journal's unit

constexpr int MSG_BEYOND_UNDO = 291;
constexpr int MSG_BEYOND_UNDO_QUESTION = 292;

// Line steps held back (hold_undo_steps): what each record would hold,
// its text following it, back to back in pieces never moved once written.
struct HeldStep {
  std::int32_t line;
  std::int32_t column;
  std::int32_t left_column;
  std::int32_t cursor_row;
  std::int32_t line_count;
  std::uint32_t text_length;
  std::uint8_t flags;
  char mode;
  bool in_form;
};

// The pieces the held steps lie in. Past a small first piece they are
// 2 MB, advised as huge pages: a replace of every occurrence in a large
// document holds megabytes of lines before it outgrows the journal and
// lets them all go, and where a fresh page is dear (a virtual machine),
// one huge page costs far less to make than 512 small ones.
class HeldPieces {
 public:
  HeldPieces() = default;
  HeldPieces(const HeldPieces&) = delete;
  HeldPieces& operator=(const HeldPieces&) = delete;
  HeldPieces(HeldPieces&& other) noexcept : pieces_(std::move(other.pieces_)) { other.pieces_.clear(); }
  HeldPieces& operator=(HeldPieces&& other) noexcept {
    if (this != &other) {
      free_all();
      pieces_ = std::move(other.pieces_);
      other.pieces_.clear();
    }
    return *this;
  }
  ~HeldPieces() { free_all(); }

  struct Piece {
    unsigned char* data;
    std::size_t size;
    std::size_t capacity;
  };
  // Room for n more bytes at the end of the last piece; null when memory
  // is short.
  unsigned char* room(std::size_t n) {
    if (pieces_.empty() || pieces_.back().capacity - pieces_.back().size < n) {
      constexpr std::size_t FIRST = 64 * 1024;
      const std::size_t capacity = std::max(pieces_.empty() ? FIRST : LARGE_PAGE, n);
      void* data = allocate_large_pages(capacity);
      if (!data) return nullptr;
      try {
        pieces_.push_back(Piece{static_cast<unsigned char*>(data), 0, capacity});
      } catch (const std::bad_alloc&) {
        std::free(data);
        return nullptr;
      }
    }
    return pieces_.back().data + pieces_.back().size;
  }
  void grow(std::size_t n) { pieces_.back().size += n; }
  std::vector<Piece>& pieces() { return pieces_; }
  void free_piece(std::size_t i) {
    std::free(pieces_[i].data);
    pieces_[i] = Piece{nullptr, 0, 0};
  }

 private:
  void free_all() {
    for (Piece& p : pieces_) std::free(p.data);
    pieces_.clear();
  }
  std::vector<Piece> pieces_;
};

struct HeldSteps {
  bool on = false;
  int kind = 0;
  Document* doc = nullptr;
  bool last_held = false;  // the newest step was held (cancel_undo_step takes it back)
  HeldPieces pieces;
  std::size_t last_piece = 0;   // where the newest step begins
  std::size_t last_offset = 0;
  std::size_t steps = 0;
  // The records and bytes the unit would hold by now.
  std::size_t records = 0;
  std::size_t bytes = 0;

  void clear() { *this = HeldSteps{}; }
} held;

}  // namespace

std::size_t UndoRecord::saved_bytes() const {
  std::size_t n = text.size();
  for (const SavedLine& s : lines) n += s.text.size();
  return n;
}

UndoRecord& UndoJournal::add(int kind, Document* doc, UndoRecord record) {
  if (groups.empty() || groups.back().kind != kind || groups.back().document != doc) {
    groups.emplace_back();
    groups.back().kind = kind;
    groups.back().document = doc;
  }
  const std::size_t bytes = record.saved_bytes();
  record_count += 1;
  saved_bytes += bytes;
  if (record.flags & UNDO_UNIT_START) {
    unit_records = 0;
    unit_bytes = 0;
  }
  unit_records += 1;
  unit_bytes += bytes;
  groups.back().records.push_back(std::move(record));
  return groups.back().records.back();
}

UndoRecord UndoJournal::take_newest(UndoGroup& g) {
  UndoRecord r = std::move(g.records.back());
  g.records.pop_back();
  const std::size_t bytes = r.saved_bytes();
  record_count -= 1;
  saved_bytes -= bytes;
  if (unit_records > 1) {
    unit_records -= 1;
    unit_bytes -= std::min(unit_bytes, bytes);
  } else {
    // The newest unit is now an older one of unknown size: all of it.
    unit_records = record_count;
    unit_bytes = saved_bytes;
  }
  return r;
}

void UndoJournal::drop_newest() {
  if (groups.empty()) return;
  UndoGroup& g = groups.back();
  if (!g.records.empty()) take_newest(g);
  if (g.records.empty()) groups.pop_back();
}

void UndoJournal::forget_document(const Document* doc) {
  for (auto g = groups.begin(); g != groups.end();) {
    if (g->document == doc) {
      for (const UndoRecord& r : g->records) saved_bytes -= r.saved_bytes();
      record_count -= g->records.size();
      g = groups.erase(g);
    } else {
      ++g;
    }
  }
  unit_records = std::min(unit_records, record_count);
  unit_bytes = std::min(unit_bytes, saved_bytes);
}

namespace {

// The newest unit counted afresh: from the newest record back to the first
// that starts a unit (or the oldest record).
void recount_newest_unit(UndoJournal& j) {
  j.unit_records = 0;
  j.unit_bytes = 0;
  for (auto g = j.groups.rbegin(); g != j.groups.rend(); ++g) {
    for (auto r = g->records.rbegin(); r != g->records.rend(); ++r) {
      j.unit_records += 1;
      j.unit_bytes += r->saved_bytes();
      if (r->flags & UNDO_UNIT_START) return;
    }
  }
}

}  // namespace

bool UndoJournal::trim(std::size_t max_records, std::size_t max_bytes) {
  const auto over = [&] { return record_count > max_records || saved_bytes > max_bytes; };
  const auto drop_oldest = [this] {
    UndoGroup& g = groups.front();
    record_count -= 1;
    saved_bytes -= g.records.front().saved_bytes();
    g.records.pop_front();
    if (g.records.empty()) groups.pop_front();
  };
  // Whole units only, oldest first, and never the newest: what remains
  // begins where a unit begins, a join's two records included.
  const auto drop_older_units = [&] {
    while (over() && record_count > unit_records) {
      drop_oldest();
      while (record_count > unit_records && !(groups.front().records.front().flags & UNDO_UNIT_START)) drop_oldest();
    }
  };
  if (!over()) return true;
  drop_older_units();
  if (!over()) return true;
  // The count may have been kept high after records went; count once more
  // before calling the newest unit too large (this happens once a unit).
  recount_newest_unit(*this);
  drop_older_units();
  return !over();
}

void UndoJournal::clear() {
  groups.clear();
  record_count = 0;
  saved_bytes = 0;
  unit_records = 0;
  unit_bytes = 0;
}

void raise_undo_boundary() {
  undo_boundary = true;
  raise_command_line_boundary();
}

void suspend_undo_recording() { ++suspended; }
void resume_undo_recording() {
  if (suspended > 0) --suspended;
}
bool undo_recording_suspended() { return suspended > 0; }

void set_undo_range(Document* doc, int first, int last, int second, int return_line) {
  // While suspended no step is recorded, so none may be left pending either.
  if (!undo_enabled || suspended > 0) return;
  pending_range = {doc, first, last, second, return_line};
}

void record_undo_range(Document* doc, int first, int last, int kind) {
  const int back = current_document ? current_document->current_line : 0;
  set_undo_range(doc, first, last, back, back);
  record_undo_step(kind);
}

void record_line_insert(int n) {
  if (!current_document) return;
  set_undo_range(current_document, n, n, n, n);
  record_undo_step(UNDO_LINES_INSERTED);
}

UndoRecord capture_line(Document& doc, int n) {
  UndoRecord r;
  r.line = n;
  r.text = read_line_text(doc, n);
  r.proof = proof_marks_of_line(&doc, n);
  r.length = static_cast<std::int32_t>(r.text.size());
  r.column = doc.cursor_column;
  r.left_column = doc.left_column;
  r.cursor_row = doc.cursor_row;
  r.in_form = (doc.flags & DOC_FORM_MODE) != 0;
  r.line_count = doc.line_count;
  r.mode = replace_mode ? 'R' : 'I';
  return r;
}

UndoRecord capture_line_record(Document& doc) {
  if (!(doc.flags & DOC_IN_COMMAND_LINE)) return capture_line(doc, doc.current_line);
  UndoRecord r;
  r.line = -1;
  r.column = doc.command_column;
  r.left_column = doc.command_left_column;
  const std::string& c = doc.command_line;
  const auto last = c.find_last_not_of(' ');
  r.text = last == std::string::npos ? std::string() : c.substr(0, last + 1);
  r.length = static_cast<std::int32_t>(r.text.size());
  r.line_count = doc.line_count;
  r.mode = replace_mode ? 'R' : 'I';
  return r;
}

namespace {

std::uint8_t take_flags(const Document& doc) {
  std::uint8_t flags = 0;
  if (undo_boundary) flags |= UNDO_UNIT_START;
  undo_boundary = false;
  if ((doc.flags & DOC_MODIFIED) || (&doc == current_document && line_changed)) flags |= UNDO_WAS_MODIFIED;
  return flags;
}

}  // namespace

namespace {

// The documents the unit in progress changed, doc among them.
std::vector<Document*> unit_documents(Document* doc) {
  std::vector<Document*> docs{doc};
  if (undo_boundary) return docs;
  for (auto g = undo_journal.groups.rbegin(); g != undo_journal.groups.rend(); ++g) {
    if (std::find(docs.begin(), docs.end(), g->document) == docs.end()) docs.push_back(g->document);
    bool started = false;
    for (const UndoRecord& r : g->records) started = started || (r.flags & UNDO_UNIT_START);
    if (started) break;
  }
  return docs;
}

// The unit in progress (or the one the next step starts) is not kept: its
// steps go, with every older step of the documents it changed, which no
// longer fit their text, and one step that [undo] refuses stands for it.
void lose_unit(Document* doc) {
  const bool was_modified = (doc->flags & DOC_MODIFIED) || (doc == current_document && line_changed);
  for (Document* d : unit_documents(doc)) forget_document_undo(d);
  UndoRecord marker;
  marker.line = -1;
  marker.line_count = doc->line_count;
  marker.flags = UNDO_UNIT_START | (was_modified ? UNDO_WAS_MODIFIED : 0);
  undo_journal.add(UNDO_NOT_KEPT, doc, std::move(marker));
  undo_journal.trim(undo_record_limit, undo_byte_limit);
  undo_boundary = false;
  unit_lost = true;
  lost_in = doc;
}

// A window shows it in a box; a run without a user writes it on the error
// stream at once, as the change is made.
void tell_beyond_undo() {
  const char* text = message_file_text(MSG_BEYOND_UNDO);
  if (editor_host().can_ask_user()) editor_host().message_box_ok(text, "Scrivane");
  else std::fprintf(stderr, "scrivane: %s\n", platform::terminal_text(text).c_str());
}

}  // namespace

namespace {

// Holds the current line's step as record_undo_step would record it, and
// lets the unit go where recording it would have outgrown the journal.
void hold_step(Document& doc) {
  const std::size_t length = static_cast<std::size_t>(std::max(line_length, 0));
  held.records += 1;
  held.bytes += length;
  if (held.records > undo_record_limit || held.bytes > undo_byte_limit) {
    // This unit alone is larger than the journal: recording its steps one
    // by one would have dropped every older unit on the way and now lets
    // the unit go with this step.
    held.clear();
    undo_journal.clear();
    last_step_records = 0;
    lose_unit(&doc);
    tell_beyond_undo();
    return;
  }
  // The room first: should memory be short, nothing of the step is taken.
  unsigned char* at = held.pieces.room(sizeof(HeldStep) + length);
  if (!at) throw std::bad_alloc();
  HeldStep step{};
  step.line = doc.current_line;
  step.column = doc.cursor_column;
  step.left_column = doc.left_column;
  step.cursor_row = doc.cursor_row;
  step.line_count = doc.line_count;
  step.text_length = static_cast<std::uint32_t>(length);
  step.flags = take_flags(doc);
  step.mode = replace_mode ? 'R' : 'I';
  step.in_form = (doc.flags & DOC_FORM_MODE) != 0;
  std::memcpy(at, &step, sizeof step);
  if (length > 0) std::memcpy(at + sizeof step, line_buffer, length);
  held.last_piece = held.pieces.pieces().size() - 1;
  held.last_offset = held.pieces.pieces().back().size;
  held.pieces.grow(sizeof step + length);
  held.steps += 1;
  held.last_held = true;
  last_step_records = 1;
}

}  // namespace

void hold_undo_steps(int kind) {
  release_held_undo_steps();
  Document* doc = current_document;
  // The steps are the current line's, with no proofreading marks to keep.
  if (!doc || !undo_enabled || suspended > 0 || (doc->flags & (DOC_VERTICAL_TYPING | DOC_IN_COMMAND_LINE)) ||
      is_proofing_document())
    return;
  held.on = true;
  held.kind = kind;
  held.doc = doc;
}

void release_held_undo_steps() {
  HeldSteps steps = std::move(held);
  held.clear();
  std::vector<HeldPieces::Piece>& pieces = steps.pieces.pieces();
  for (std::size_t p = 0; p < pieces.size(); ++p) {
    bool lost = false;
    for (std::size_t at = 0; at < pieces[p].size;) {
      HeldStep h;
      std::memcpy(&h, pieces[p].data + at, sizeof h);
      UndoRecord r;
      r.line = h.line;
      r.column = h.column;
      r.left_column = h.left_column;
      r.cursor_row = h.cursor_row;
      r.line_count = h.line_count;
      r.in_form = h.in_form;
      r.mode = h.mode;
      r.flags = h.flags;
      r.text.assign(reinterpret_cast<const char*>(pieces[p].data + at + sizeof h), h.text_length);
      r.length = static_cast<std::int32_t>(r.text.size());
      at += sizeof h + h.text_length;
      undo_journal.add(steps.kind, steps.doc, std::move(r));
      if (!undo_journal.trim(undo_record_limit, undo_byte_limit)) {
        // Counted as they were held, the steps fit; should they not, the
        // unit goes as one recorded step by step would.
        lose_unit(steps.doc);
        tell_beyond_undo();
        lost = true;
        break;
      }
    }
    // A piece whose lines are all in records goes at once.
    steps.pieces.free_piece(p);
    if (lost) break;
  }
}

bool confirm_change_beyond_undo(std::size_t bytes, std::size_t records) {
  Document* doc = current_document;
  if (!doc || !undo_enabled || suspended > 0 || (doc->flags & DOC_VERTICAL_TYPING)) return true;
  if (unit_lost && !undo_boundary) return true;  // already not kept, and said so
  const std::size_t unit_r = undo_boundary ? 0 : undo_journal.unit_records;
  const std::size_t unit_b = undo_boundary ? 0 : undo_journal.unit_bytes;
  if (unit_r + records <= undo_record_limit && unit_b + bytes <= undo_byte_limit) return true;
  if (editor_host().can_ask_user()) {
    if (!editor_host().ask_yes_no(message_file_text(MSG_BEYOND_UNDO_QUESTION), "Scrivane")) {
      error_number = ERR_CANCELLED;  // nothing changed, and a macro stops here
      return false;
    }
  } else {
    tell_beyond_undo();  // nobody to ask: the change goes ahead, and the run says so
  }
  lose_unit(doc);
  return true;
}

bool confirm_lines_beyond_undo(const Document& doc, int first, int last) {
  std::size_t bytes = 0;
  int line = 0;
  for (const LineBlock* b = doc.first_block; b && line <= last; b = b->next) {
    if (line + b->line_count > first) bytes += b->used;
    line += b->line_count;
  }
  return confirm_change_beyond_undo(bytes);
}

namespace {

// The kinds that save the cursor's line as it is: in the command line they
// save the command line.
bool is_command_line_kind(int kind) {
  return kind == UNDO_LINE_CHANGE || kind == UNDO_LINE_DELETED || kind == UNDO_REPLACE_CHANGE ||
         kind == UNDO_REPLACE_DELETED;
}

}  // namespace

bool undo_head_not_kept() { return !undo_journal.empty() && undo_journal.groups.back().kind == UNDO_NOT_KEPT; }

void record_undo_step(int kind) {
  Document* doc = current_document;
  last_step_records = 0;
  last_step_command_line = nullptr;
  held.last_held = false;
  if (!doc || suspended > 0) return;
  if ((doc->flags & DOC_IN_COMMAND_LINE) && is_command_line_kind(kind)) {
    // The command line keeps its own steps, apart from the text's.
    if (undo_enabled) {
      record_command_line_step(*doc);
      last_step_command_line = doc;
    }
    return;
  }
  const bool range = kind >= UNDO_RANGE_CHANGED && kind <= UNDO_LINES_INSERTED;
  Document* target = range && pending_range.doc ? pending_range.doc : doc;
  if (!undo_enabled || (doc->flags & DOC_VERTICAL_TYPING)) {
    // This change goes unrecorded, so the older steps of the document no
    // longer fit its text: replaying them would write stale lines.
    forget_document_undo(doc);
    return;
  }
  if (undo_boundary) unit_lost = false;
  if (unit_lost) {
    // A step of a unit that is not kept: nothing to save, but the
    // document's older steps no longer fit its text.
    pending_range = {};
    if (target != lost_in) {
      forget_document_undo(target);
      lost_in = target;
    }
    return;
  }
  if (held.on) {
    if (held.kind == kind && held.doc == doc && !range && (held.records > 0 || undo_boundary)) {
      hold_step(*doc);
      return;
    }
    // A step of another sort: the ones held go in before it.
    release_held_undo_steps();
  }
  if (range) {
    UndoRecord r;
    r.return_line = pending_range.return_line;
    r.second_line = pending_range.second;
    r.first_line = pending_range.first;
    r.last_line = pending_range.last;
    r.column = doc->cursor_column;
    r.left_column = doc->left_column;
    r.cursor_row = doc->cursor_row;
    r.mode = replace_mode ? 'R' : 'I';
    r.line_count = target->line_count;
    if (target == doc) commit_current_line();
    // Lines about to be inserted have nothing to save: their undo deletes
    // first..last, so a paste of many lines costs the journal nothing.
    if (kind != UNDO_LINES_INSERTED) {
      r.lines.resize(static_cast<std::size_t>(std::max(r.last_line - r.first_line + 1, 0)));
      for_each_line_text(*target, r.first_line, r.last_line, [&](int n, std::string_view text) {
        SavedLine& s = r.lines[static_cast<std::size_t>(n - r.first_line)];
        s.text.assign(text);
        s.length = static_cast<std::int32_t>(text.size());
        s.proof = proof_marks_of_line(target, n);
      });
    }
    if (kind == UNDO_RANGE_DELETED && r.first_line == r.last_line && r.last_line == target->line_count - 1)
      r.flags |= UNDO_LAST_LINE_DELETED;
    r.flags |= take_flags(*target);
    undo_journal.add(kind, target, std::move(r));
    pending_range = {};
    last_step_records = 1;
  } else if (kind == UNDO_JOIN) {
    UndoRecord first = capture_line_record(*doc);
    first.flags = take_flags(*doc);
    UndoRecord next = capture_line(*doc, doc->current_line + 1);
    next.column = first.column;
    next.flags = first.flags & ~UNDO_UNIT_START;
    undo_journal.add(kind, doc, std::move(first));
    undo_journal.add(kind, doc, std::move(next));
    last_step_records = 2;
  } else {
    UndoRecord r = capture_line_record(*doc);
    if (kind == UNDO_EXCHANGE_UP || kind == UNDO_EXCHANGE_DOWN) {
      r.text.clear();
      r.length = 0;
      r.line = doc->current_line + (kind == UNDO_EXCHANGE_UP ? -1 : 1);
    }
    r.flags = take_flags(*doc);
    undo_journal.add(kind, doc, std::move(r));
    last_step_records = 1;
  }
  if (!undo_journal.trim(undo_record_limit, undo_byte_limit)) {
    // This one change outgrew the journal: it is not kept in part.
    last_step_records = 0;
    lose_unit(target);
    tell_beyond_undo();
  }
}

void cancel_undo_step() {
  if (held.last_held && last_step_records > 0 && held.steps > 0) {
    // The step held last never goes into the journal.
    HeldStep h;
    HeldPieces::Piece& piece = held.pieces.pieces()[held.last_piece];
    std::memcpy(&h, piece.data + held.last_offset, sizeof h);
    if (h.flags & UNDO_UNIT_START) undo_boundary = true;
    held.records -= 1;
    held.bytes -= h.text_length;
    piece.size = held.last_offset;
    held.steps -= 1;
    held.last_held = false;
    last_step_records = 0;
    return;
  }
  if (last_step_command_line) {
    cancel_command_line_step(*last_step_command_line);
    last_step_command_line = nullptr;
  }
  for (; last_step_records > 0; --last_step_records) {
    if (!undo_journal.empty() && (undo_journal.groups.back().records.back().flags & UNDO_UNIT_START))
      undo_boundary = true;  // the boundary belongs to the next step made
    undo_journal.drop_newest();
  }
}

void clear_undo_journal() {
  if (!undo_enabled) return;
  // The change that was too large to keep stays the reason [undo] gives:
  // a save starts afresh, but it did not make that change undoable.
  std::optional<UndoGroup> not_kept;
  if (undo_head_not_kept()) not_kept = std::move(undo_journal.groups.back());
  undo_journal.clear();
  if (not_kept && !not_kept->records.empty())
    undo_journal.add(UNDO_NOT_KEPT, not_kept->document, std::move(not_kept->records.back()));
}

void reset_undo_state() {
  held.clear();
  undo_journal.clear();
  redo_journal.clear();
  undo_enabled = 1;
  backup_variable = 1;
  undo_boundary = false;
  suspended = 0;
  last_step_records = 0;
  last_step_command_line = nullptr;
  forget_all_command_line_steps();
  unit_lost = false;
  lost_in = nullptr;
  redo_lost = false;
  pending_range = {};
  undo_record_limit = 20000;
  undo_byte_limit = 8u << 20;
}

void forget_document_undo(const Document* doc) {
  if (held.doc == doc) held.clear();
  undo_journal.forget_document(doc);
  redo_journal.forget_document(doc);
}

void forget_closed_document_undo(const Document* doc) {
  forget_document_undo(doc);
  forget_command_line_steps(doc);
  if (last_step_command_line == doc) last_step_command_line = nullptr;
}

int setopt_BACKUP(const char* state) {
  if (!state) return -1;
  if (strcasecmp(state, "ON") == 0) undo_enabled = 1;
  else if (strcasecmp(state, "OFF") == 0) undo_enabled = 0;
  backup_variable = undo_enabled;
  return 0;
}

void register_undo_variable() {
  bind_system_variable("Backup", &backup_variable);
  // What the Edit menu greys: nothing to take back, nothing to do again.
  set_system_variable_getter("CanUndo", [](SystemVariable& row) {
    const bool line = current_document && command_line_undo_applies(*current_document);
    row.number = line || !(undo_journal.empty() || undo_head_not_kept()) ? 1 : 0;
  });
  set_system_variable_getter("CanRedo", [](SystemVariable& row) {
    const bool line = current_document && command_line_redo_applies(*current_document);
    row.number = line || !redo_journal.empty() ? 1 : 0;
  });
}

void record_redo_step(int kind, RedoRecord record) {
  Document* doc = current_document;
  if (!undo_enabled || !doc || (doc->flags & DOC_VERTICAL_TYPING)) return;
  record.flags &= ~UNDO_UNIT_START;
  if (undo_boundary) {
    record.flags |= UNDO_UNIT_START;
    redo_lost = false;
  }
  undo_boundary = false;
  if (redo_lost) return;
  redo_journal.add(kind, doc, std::move(record));
  if (!redo_journal.trim(undo_record_limit, undo_byte_limit)) {
    // Never part of a unit: the redo of one this large is not kept.
    redo_journal.clear();
    redo_lost = true;
  }
}

void lose_redo_step() {
  Document* doc = current_document;
  if (!undo_enabled || !doc || (doc->flags & DOC_VERTICAL_TYPING)) return;
  undo_boundary = false;
  redo_journal.clear();
  redo_lost = true;
}

void clear_redo_journal() {
  if (!undo_enabled) return;
  redo_journal.clear();
}

int list_undo_journal() {
  if (Document* old = find_open_document(".UNDO")) free_open_document(old);
  Document* doc = edit_named_document(".UNDO");
  if (!doc) return -1;
  bool first = true;
  for (auto g = undo_journal.groups.rbegin(); g != undo_journal.groups.rend(); ++g) {
    for (auto r = g->records.rbegin(); r != g->records.rend(); ++r) {
      std::vector<const std::string*> texts;
      const bool range = g->kind >= UNDO_RANGE_CHANGED && g->kind <= UNDO_LINES_INSERTED;
      if (range) {
        for (const SavedLine& s : r->lines)
          if (s.length >= 0) texts.push_back(&s.text);
      } else if (r->line >= 0 && g->kind != UNDO_EXCHANGE_UP && g->kind != UNDO_EXCHANGE_DOWN) {
        texts.push_back(&r->text);
      }
      for (const std::string* t : texts) {
        const int length = std::min<int>(static_cast<int>(t->size()), LINE_MAX_LENGTH);
        if (first) replace_line(*doc, t->data(), length);
        else append_line(*doc, t->data(), length);
        first = false;
      }
    }
  }
  undo_journal.clear();
  return cmd_top(nullptr, -1);
}
