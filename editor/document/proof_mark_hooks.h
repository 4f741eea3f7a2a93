#pragma once
// Proofreading marks follow the line commands. Proofreading comes with its
// own work; until then no document is being proofread and the calls that
// would move marks are never made.
inline int is_proofing_document() { return 0; }
inline void proof_marks_delete_lines(int, int) {}
inline void proof_marks_erase_line_begin() {}
inline void proof_marks_erase_line_end() {}
inline void proof_marks_split_line(int, int) {}
inline void proof_marks_insert_lines(int) {}
inline void proof_marks_join_lines(int, int) {}
inline void proof_marks_exchange_up() {}
inline void proof_marks_exchange_down() {}
inline void proof_marks_shift_line(int, int) {}
// Marks of a line right of the cursor move by n columns (line and column -1:
// the cursor's); those under n columns from the cursor are dropped.
inline void proof_marks_shift_columns(int, int, int) {}
inline void proof_marks_drop_span(int, int, int) {}
