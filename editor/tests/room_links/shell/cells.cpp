// Calls down, as it may.
int document_line_count();

int shell_visible_rows() { return 25 + document_line_count(); }
