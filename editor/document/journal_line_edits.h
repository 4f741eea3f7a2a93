#pragma once
// Line-level edits the undo and redo journals replay on the current
// document: replacing, inserting and deleting a line by number,
// each leaving the cursor on the line it touched with line_buffer loaded.
// Another document (a work copy outside the ring) only has its current
// line moved: the cursor, window and line_buffer are the current one's.
// The proofreading marks follow: a replaced line keeps the marks on its
// unchanged start and end, and inserted or deleted lines move the marks
// below them.
#include <string>
#include <vector>

#include "editor/document/document.h"

// Leaves the command line, stores the current line and moves to line n.
void go_to_line(Document& doc, int n);
int put_line_text(Document& doc, int n, const std::string& text);
// Inserts before line n, or appends when n is past the last line.
int insert_line_text(Document& doc, int n, const std::string& text);
int delete_line_at(Document& doc, int n);
// Line n replaced by lines[0] and the rest inserted after it, each change
// recorded for undo first; 0, or -1 when a line could not be stored.
int replace_line_by_lines(Document& doc, int n, const std::vector<std::string>& lines);
