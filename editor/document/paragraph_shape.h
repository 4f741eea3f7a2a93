#pragma once
// The shape of the paragraph at the cursor: the indentation of its first
// line and of its other lines, inferred from the lines around the cursor,
// and the question [reflow] asks when that shape differs from the margins.

// One observed line: the line before the current one, the current line and
// the two after it. Lines that do not exist stay zero.
struct ObservedLine {
  int indent = 0;
  int length = 0;
  int header = 0;         // detect_paragraph_header's answer
  int body_column = 0;
  int header_column = 0;
};
struct ParagraphObservation {
  ObservedLine line[4];   // before, current, next, second next
};
extern ParagraphObservation paragraph_observation;

void observe_paragraph_lines();
// The continuation-line indentation into other and the first-line
// indentation into first; observe = 1 looks at the lines first.
void paragraph_indents(int& other, int& first, int observe);
// 1 take the margins, 0 keep the paragraph's shape, -1 cancelled, -2 no
// question was needed; sets first_indent and other_indent.
int confirm_margin_change();

// The Yes/No/Cancel box the question is asked in: 1 Yes, 0 No, -1 Cancel
// (the host's box unless a caller puts another in its place).
using MarginQuestionBox = int (*)(const char* text, const char* caption);
extern MarginQuestionBox margin_question_box;
