#pragma once
// Finding the fields of a form: the cells of a table drawn with box glyphs,
// or the fields a template marks with "<" (top-left), ">" (bottom-right)
// and "^" (one character). The scan itself works on lines of text; loading
// places its fields in the current document.
#include <functional>
#include <string>
#include <vector>

#include "common/box_style.h"
#include "editor/forms/form_fields.h"

struct FormScan {
  std::vector<FormField> fields;   // lines counted from 0 at the first scanned line
  std::vector<std::string> lines;  // the lines scanned, template marks blanked
  int table_top = -1;              // line of the first top-left corner (else of the first left T)
  int line_below = -1;             // the first line after the table (document source)
  int corners = 0;
  int right_edge = -1;             // column of the table's top-right corner
  int counted = 0;                 // cells opened and fields marked
};

// Reads the next source line; false at the end.
using FormLineReader = std::function<bool(std::string& line)>;

// Scans lines. From a document the scan ends after the first line without a
// table glyph; a template is read to its end and its marks become blanks.
FormScan scan_form_lines(const FormLineReader& next_line, bool from_template,
                         const box::BoxStyleTable& table = box::BoxStyleTable::standard());
// Orders the fields as they are read (top to bottom, left to right, the
// marked fields of a cell at the cell's place), drops cells that are no
// proper cells or that hold marked fields, and removes what is left open or
// empty.
void complete_form_fields(FormScan& scan, const box::BoxStyleTable& table = box::BoxStyleTable::standard());

// Moves the cursor to the first line of the table it is in: 1 when that
// line holds a top-left corner, -1 when it does not, 0 when the cursor's
// line is no table row (the cursor then stays).
int find_table_top();
// Fields from the document's table at the cursor line, or from the template
// file name (laid over the table at the cursor when relative, else its
// lines are inserted before the cursor line). 0, -2 when no field was
// found, -1 when none survived or the template cannot be read (error 25).
int load_form_fields(bool relative, bool from_template, const std::string& name);
// The template's path: the name itself, else in the "table" folder of the
// settings or program folder; empty when there is none.
std::string find_template_file(const std::string& name);
