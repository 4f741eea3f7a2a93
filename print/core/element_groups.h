#pragma once
// The picture, box and field groups of a code token: their grammar. What a
// picture, box or field then draws is the business of the element units.
#include <optional>
#include <string>
#include <string_view>

namespace prentis {

// The text of the last bracket group of a code token that begins with one
// of the given letters (upper case), without its brackets; none when there
// is none.
std::optional<std::string> last_element_group(std::string_view token, std::string_view letters);

struct PictureGroup {
  bool screen_only = false;    // "GV"
  bool line_relative = false;  // "G1"
  std::string file;
  std::optional<int> x, y, w, h;  // thousandths of an inch
  float scale = 1.0f;             // negative: stretched to the paper less the insets
};
// A group that begins with G.
PictureGroup parse_picture_group(std::string_view group);

struct BoxGroup {
  int shape = -1, x1 = -1, y1 = -1, x2 = -1, y2 = -1;
  int pen_width = -1, pen_style = -1, grey = 0, hatch = -1;
  int count = 0;  // how many numbers were given (5, 8 or 9)
};
// A group that begins with H; none unless exactly 5, 8 or 9 numbers follow.
std::optional<BoxGroup> parse_box_group(std::string_view group);

enum class FieldKind { None, Date, Time, Page, Name };
enum class DateForm { Picture, Long, Short };
enum class NameForm { Title, FullName, Empty };

struct FieldGroup {
  FieldKind kind = FieldKind::None;
  DateForm date_form = DateForm::Picture;
  std::string picture;  // date or time picture; empty: the default
  int page_style = 0;   // 0 Arabic, 1 full-width, 2 digit by digit, 3 capital, 4 ordinary
  NameForm name_form = NameForm::Title;
};
// A group that begins with F.
FieldGroup parse_field_group(std::string_view group);

}  // namespace prentis
