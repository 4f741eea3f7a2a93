#pragma once
// Proofreading marks: every token the checker flagged in the proofed
// document, a coloured stretch of one line that stays on its text while the
// user edits. The proof run (editor/proof) fills the list; the editing
// primitives keep it in step through the update operations below, each
// called only while is_proofing_document() answers 1.
//
// Positions are 0-based; "the cursor" is the current document's current
// line and cursor column. A line argument of -1 stands for the cursor's
// line (and a column argument of -1 for its column).
#include <cstdint>
#include <string_view>
#include <vector>

struct Document;

// Mark kinds (the kind of the checker's report); 255 = dead.
enum ProofMarkKind : std::uint8_t {
  PROOF_NUMBER = 1,
  PROOF_ENGLISH = 2,
  PROOF_CHINESE = 3,
  PROOF_DEAD = 255,
};

struct ProofMark {
  std::int32_t line = 0;
  std::int16_t column = 0;
  std::int16_t length = 0;
  std::uint8_t kind = PROOF_CHINESE;
};

// The proofing state the document model needs: which document is proofed,
// its marks in ascending line order, and how each kind is shown.
struct ProofState {
  bool on = false;                    // proofing is on
  Document* document = nullptr;       // the proofed document (compared by identity)
  std::vector<ProofMark> marks;       // live marks only, ordered by line
  bool shown[4] = {false, false, false, true};          // display flag of kinds 1..3
  std::uint8_t color[4] = {0, 0xA4, 0xE1, 0x4F};         // attribute of kinds 1..3
};
extern ProofState proof_state;

// 1 when proofing is on and the current document is the proofed one.
int is_proofing_document();
// Whether a mark of this kind is painted and visited by [proof.nextstop].
bool proof_kind_shown(int kind);
std::uint8_t proof_kind_color(int kind);

void append_proof_mark(int line, int column, int kind, int length);
// Frees every mark and forgets the proofed document (proofing stays as it is).
void free_proof_marks();
// The document is being freed: when it is the proofed one, proofing ends.
void forget_proofed_document(const Document* doc);

// Update operations (the editing primitive named with each calls it).
void proof_marks_shift_columns(int line, int column, int n);   // typing, [delete char], [rubout]
void proof_marks_drop_line(int line);                          // a line put back whole
void proof_marks_drop_span(int line, int column, int width);   // characters overwritten
void proof_marks_delete_lines(int first, int last);            // lines deleted (-1: the cursor line)
void proof_marks_erase_line_end();                             // [erase end line]
// [erase begin line]: marks left of the cursor go; the text from the cursor
// moved to column keep, and so do the marks on it.
void proof_marks_erase_line_begin(int keep = 0);
void proof_marks_split_line(int split_column, int new_column); // [split]
void proof_marks_insert_lines(int offset);                     // a line inserted at cursor line + offset
// [join]: the next line's marks from column b on go onto the cursor line at
// column + a - b; with moved_end >= 0 only those left of moved_end go, and
// the rest stay on the next line, moved left to column b. next_line -1:
// the line after the cursor's.
void proof_marks_join_lines(int a, int b, int moved_end = -1, int next_line = -1);
void proof_marks_exchange_down();
void proof_marks_exchange_up();
void proof_marks_shift_line(int column, int n);                // [line tab], [shift mark]
void proof_marks_drop_marked();                                // the marked text deleted
void proof_marks_open_marked_lines();                          // the marked lines copied in
void proof_marks_delete_span(int line, int end_column, int width);
void proof_marks_drop_mark_areas(int source_line, int source_column, int target_line, int target_column,
                                 int width);
void proof_marks_replace_span(int new_length, int old_length);

// Line changes of any document, for the primitives that work on a document
// other than through the cursor (undo, redo, block copies into lines):
// nothing unless doc is the proofed document.
void proof_marks_lines_inserted(const Document* doc, int at, int count);
void proof_marks_lines_deleted(const Document* doc, int first, int count);
void proof_marks_line_rewritten(const Document* doc, int line);
// Line `line` of doc changed from before to after (block operations, sorts,
// alignment): marks on the unchanged start stay, marks on the unchanged end
// move with it, and marks that reach into the changed middle go.
void proof_marks_line_edited(const Document* doc, int line, std::string_view before, std::string_view after);

// The marks of line `line` of doc as they are, for an undo step to put
// back with its text; none unless doc is the proofed document.
std::vector<ProofMark> proof_marks_of_line(const Document* doc, int line);
// Line `line` of doc has its text back as it was when those marks were
// taken: it takes them in place of the ones it has (their line fields are
// not read). Nothing unless doc is the proofed document.
void proof_marks_put_line(const Document* doc, int line, const std::vector<ProofMark>& saved);

// The checker's word look-up: the byte length of the dictionary word at the
// start of a NUL-terminated Big5 text, 0 when none (also while the checker
// cannot be loaded). The proofreading room installs it; [mark word] uses it.
extern int (*speller_word_length_hook)(const char* text);
int speller_word_length(const char* text);
