#pragma once
// Lines a command writes out: into a document, or into the report text.

struct Document;

// Appends text (up to its last non-blank) as a new last line of doc, or,
// without a document, to the report text with CR LF.
void append_output_line(Document* doc, const char* text);
