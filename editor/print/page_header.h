#pragma once
// The writer of the page-format header: one line of control codes, built
// from the current printer setting, on the first line of a document; for
// printing also the line numbers of the PROGRAM format and the automatic
// title.
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "editor/print/frame_catalog.h"

// The header is built in 1104 bytes: a longer one is refused.
constexpr std::size_t PAGE_HEADER_LIMIT = 1103;

// The length of the document name the PROGRAM title line makes room for;
// the print hand-off sets it for each copy.
extern int reserved_name_length;

using SettingLookup = std::function<std::optional<std::string>(std::string_view path)>;

struct PageHeaderPlan {
  std::string header;          // without the PROGRAM title and the final ";" cut
  bool program_format = false;
  std::optional<std::string> auto_title_face;  // set: the title transform runs
  std::string default_face;    // for the title's closing line
  std::string default_size;
  bool upright = true;         // 方向 VV or VH: the title line is 84 wide, else 120
};

// The codes of a setting, value by value; absent values write no code.
PageHeaderPlan plan_page_header(const SettingLookup& value, const FrameCatalog& frames);

// Centimetres (decimal text, kept to 0.01) in thousandths of an inch; none
// for a text that is no number.
std::optional<int> centimetres_to_thousandths(std::string_view cm);

struct Document;

// Puts the header of the current setting on line 0 of the document
// (inserted, or replacing a header line when rewrite is set; with rewrite
// 0 a header already there stays) and, with rewrite 0, runs the PROGRAM
// and auto-title transforms. The document may be the current one or one
// outside the ring. 0, or -1 with error_number set.
int build_page_header(Document& doc, bool rewrite);

// The transforms, from line `first` on.
void number_program_lines(Document& doc, int first, bool upright, std::string& header);
void mark_auto_title(Document& doc, int first, const std::string& title_face, const std::string& default_face,
                     const std::string& default_size);
