/*
 * Infers how the paragraph at the cursor is indented and settles whether that shape or the margins
 * apply. observe_paragraph_lines walks the lines around the cursor through the shared line buffer
 * and fills paragraph_observation; the other two functions judge from that record and from
 * margin_state. A header on the current line decides before the margins are compared.
 */
#include "editor/document/paragraph_shape.h"

#include "editor/document/current_line.h"
#include "editor/document/document_ring.h"
#include "editor/document/margins.h"
#include "editor/document/paragraph_headers.h"
#include "editor/document/reflow_hooks.h"
#include "editor/core/host.h"

ParagraphObservation paragraph_observation;

namespace {

int ask_on_host(const char* text, const char* caption) { return editor_host().ask_yes_no_cancel(text, caption); }

// 段落格式與目前邊界設定不同，是否改變？
const char MARGIN_QUESTION[] =
    "\xAC\x71\xB8\xA8\xAE\xE6\xA6\xA1\xBB\x50\xA5\xD8\xAB\x65\xC3\xE4\xAC\xC9\xB3\x5D\xA9\x77\xA4\xA3"
    "\xA6\x50\xA1\x41\xAC\x4F\xA7\x5F\xA7\xEF\xC5\xDC\xA1\x48";
// 對話窗
const char BOX_TITLE[] = "\xB9\xEF\xB8\xDC\xB5\xA1";

}  // namespace

MarginQuestionBox margin_question_box = ask_on_host;

void observe_paragraph_lines() {
  paragraph_observation = ParagraphObservation{};
  Document* doc = current_document;
  if (!doc) return;
  // The walk reloads line_buffer for each observed line, so edits still held there are stored
  // first or they would be lost.
  commit_current_line();
  const int keep = doc->current_line;
  int slot = 0;
  if (keep > 0) step_current_line(-1);
  else slot = 1;
  for (; slot < 4; ++slot) {
    load_current_line(*doc);
    ObservedLine& o = paragraph_observation.line[slot];
    o.indent = count_leading_blanks(line_buffer, line_length);
    o.length = line_length;
    int body = 0, header = 0;
    o.header = detect_paragraph_header(line_buffer, line_length, &body, &header);
    if (o.header != 0) {
      o.body_column = body;
      o.header_column = header;
    }
    // Stopping at the last line leaves the later slots zero, which the callers read as empty
    // lines.
    if (slot == 3 || doc->current_line >= doc->line_count - 1) break;
    step_current_line(1);
  }
  seek_current_line(keep);
  load_current_line(*doc);
}

// The tests run in order and the first that fits wins, with the margins as the fallback. With
// observe 0 the previous observation is used again.
void paragraph_indents(int& other, int& first, int observe) {
  other = margin_state.left;
  first = margin_state.paragraph;
  if (line_length == 0 || reflow_noted) return;
  if (observe) observe_paragraph_lines();
  const ObservedLine* o = paragraph_observation.line;
  const int p = o[0].indent, c = o[1].indent, n = o[2].indent, q = o[3].indent;
  const int nl = o[2].length, ql = o[3].length;
  const int P = margin_state.paragraph, L = margin_state.left;
  auto set = [&](int f, int r) { first = f; other = r; };
  if (n >= 24) return set(c, c);
  if (o[1].header) return set(o[1].header_column, o[1].body_column);
  if (o[0].header) return set(c, c);
  if (c == p) return set(c, c);
  if (c == n && nl != 0) return c == P && q == L ? set(P, L) : set(c, c);
  if (c == p - 4 && (c != n + 4 || n == 0)) return set(c, c);
  if (c == n + 4 && nl != 0) return set(c, n);
  if (nl == 0 && c != P) return set(c, c);
  // A hanging paragraph: with c = 0, n = 4 and a blank in column 3 of the current line, text may
  // begin at column 4, so the other lines hang there.
  if (c < n && n - 1 < LINE_BUFFER_SIZE && line_buffer[n - 1] == ' ') return set(c, n);
  if (c == L && p == P) return set(L, L);
  if (n == q && nl != 0 && ql != 0) return set(c, n);
  set(P, L);
}

int confirm_margin_change() {
  MarginState& m = margin_state;
  if (line_length == 0) return 0;
  observe_paragraph_lines();
  const ObservedLine* o = paragraph_observation.line;
  if (o[1].header) {
    m.first_indent = o[1].header_column;
    m.other_indent = o[1].body_column;
    return 0;
  }
  const int a = o[1].indent, b = o[2].indent;
  // The shape already agrees with the margins: with paragraph 4 and left 0, a = 4 and b = 0 need
  // no question. Only a is compared when the two lines differ; b is kept as found.
  if ((a != b && m.left != m.paragraph && a == m.paragraph) || (a == b && m.left == m.paragraph && a == m.left)) {
    m.first_indent = a;
    m.other_indent = b;
    m.margin_answer = -2;
    return -2;
  }
  // On cancel (-1) only margin_answer is set; both indents keep their former values.
  int answer;
  if (m.margin_query == 1) answer = 1;
  else if (m.margin_query == 2) answer = 0;
  else answer = margin_question_box(MARGIN_QUESTION, BOX_TITLE);
  if (answer == 1) {
    m.first_indent = m.paragraph;
    m.other_indent = m.left;
  } else if (answer == 0) {
    m.first_indent = a;
    m.other_indent = b;
  }
  m.margin_answer = answer;
  return answer;
}
