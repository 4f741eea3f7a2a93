// Reaches up: the document may not call the shell.
int shell_visible_rows();

int document_line_count() { return 1; }

int document_rows_on_screen() { return shell_visible_rows() * document_line_count(); }
