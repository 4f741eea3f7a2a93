#pragma once
// Whole ranges of lines moved between documents by relinking their blocks
// instead of copying line by line: cutting a document at a line, copying
// blocks, inserting a whole document after the current line, and deleting
// or copying a range of lines (what line marks use).
#include "editor/document/document.h"
#include "editor/document/line_store.h"

// Cuts doc so that line n begins a block; *begins gets that block (null when
// n is not a line of doc). 0, or -1 with error_number set (47: no block).
int split_blocks_at_line(Document& doc, int n, LineBlock** begins);
// A carrier for blocks: no name, no command line, no blocks.
Document* new_document_record();
// Frees a carrier and whatever blocks it still holds.
void free_document_record(Document* carrier);
// A copy of block's page, owned by doc and not yet linked; null on failure.
LineBlock* copy_block(Document& doc, LineBlock* block);
// A carrier holding copies of the blocks first..last; null on failure.
Document* copy_block_range(LineBlock* first, LineBlock* last);
// Moves every block of the carrier into the current document around the
// current line. 1, 0 when the carrier is empty, -1 on failure.
int insert_document(Document* carrier);
// The same, always after the current line (an insert file): the cursor ends
// on the last inserted line.
int insert_document_after_current_line(Document* carrier);
// Deletes lines top..bottom (0-based) of doc; the whole document leaves one
// empty line. 0 or -1.
int delete_line_range(Document& doc, int top, int bottom);
// Copies lines top..bottom of source after target's current line. The
// current document as target gets its cursor, window and marks moved with
// the copy; any other target (a work copy outside the ring, holding no
// mark) only its text, with undo recording suspended by the caller. 0, or
// -1 (error 44 when the target lies inside the range).
int copy_line_range(Document& source, int top, int bottom, Document& target);
// Puts the carrier's lines in place of lines top..bottom of doc, relinking
// pages instead of storing a line at a time; the carrier is left empty.
// Records no undo step (the caller records one for the whole change). The
// document keeps its current line number. 0 or -1 (nothing changed).
int replace_line_range(Document& doc, int top, int bottom, Document& carrier);
// Puts the carrier's lines before line `at` of doc (after the last line
// when at is the line count), relinking its pages; the carrier is left
// empty. Records no undo step. The document keeps its current line
// number. 0 or -1 (nothing changed).
int insert_line_range(Document& doc, int at, Document& carrier);
