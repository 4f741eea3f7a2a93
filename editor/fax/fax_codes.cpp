/*
 * Turns the fax fields into one line of control codes, and saves the fields to the current user's
 * registry and loads them back. The line is built from left to right: orientation and resolution,
 * an optional group with the page frame and heading items, margins, font, and last the user's own
 * codes. Frame names are looked up in the frame catalogue, which is read anew for each build, save
 * and load. Texts are handled as Big5 throughout, so lengths and limits count bytes.
 */
#include "editor/fax/fax_codes.h"

#include <cstdlib>
#include <filesystem>

#include "common/big5.h"
#include "editor/print/frame_catalog.h"
#include "platform/codec.h"
#include "platform/folders.h"
#include "platform/paths.h"
#include "platform/profile.h"
#include "platform/registry.h"

// The two arrays share one index, and that index is also what the registry keeps as "Resolution".
// Reordering or inserting entries would change the meaning of settings already saved. Position 3,
// the default, gives 180.
const char* const fax_resolution_names[FAX_RESOLUTION_COUNT] = {
    "175%", "150%", "125%", "100% 180DPI", "%80", "75%", "60% 300DPI", "50% 360DPI", "45% 400DPI", "30% 600DPI",
    "25% 720DPI"};
const int fax_resolution_numbers[FAX_RESOLUTION_COUNT] = {100, 120, 144, 180, 225, 240, 300, 360, 400, 600, 720};

namespace {

using platform::RegistryRoot;
constexpr const char* kFaxKey = "Software\\Brenlow\\TarvexXP\\Fax";

// Literals here are UTF-8 while the fields hold Big5, so a literal must pass through this before
// it is compared with a field or stored in one.
std::string b5(const char* utf8) { return platform::utf8_to_big5(utf8); }

// At most n bytes, a Big5 character never cut.
std::string at_most(const std::string& s, std::size_t n) { return s.substr(0, big5::safe_cut(s, n)); }

// Centimetres as thousandths of an inch, the fraction cut off.
int thousandths(const std::string& cm) { return static_cast<int>(std::atof(cm.c_str()) * 1000 / 2.54); }

void put_string(const char* value, const std::string& data) {
  platform::registry_set_string(RegistryRoot::CurrentUser, kFaxKey, value, data);
}
void put_number(const char* value, std::uint32_t data) {
  platform::registry_set_number(RegistryRoot::CurrentUser, kFaxKey, value, data);
}
void get_string(const char* value, std::string& field) {
  if (auto v = platform::registry_get_string(RegistryRoot::CurrentUser, kFaxKey, value)) field = *v;
}
void get_flag(const char* value, bool& field) {
  if (auto v = platform::registry_get_number(RegistryRoot::CurrentUser, kFaxKey, value)) field = *v != 0;
}

}  // namespace

// Only frame and font are filled in here, because their Big5 text needs a conversion call. The
// other fields keep the initial values given in the struct.
FaxSettings default_fax_settings() {
  // Every start of the engine sets these: converted once.
  static const std::string no_frame = b5("無");
  static const std::string font = b5("細明體");
  FaxSettings s;
  s.frame = no_frame;
  s.font = font;
  return s;
}

// With the default settings the result is "~J6;~P180;~G2": no group is opened, no margin or font
// code is written, and the last semicolon is dropped. A resolution outside the table, such as -1
// for none, is written as 100.
std::string build_fax_codes(const FaxSettings& s, const std::string& document_name, const std::tm& now) {
  std::string out = s.landscape ? "~J7;" : "~J6;";
  const int resolution = s.resolution >= 0 && s.resolution < FAX_RESOLUTION_COUNT ? fax_resolution_numbers[s.resolution] : 100;
  out += "~P" + std::to_string(resolution) + ";";

  bool group = false;
  int count = 0;
  // Opens the group on the first frame or heading item and does nothing after that. A fax with
  // neither gets no group, and the closing part below tests the same flag.
  const auto open_group = [&] {
    if (group) return;
    group = true;
    out += "~{UT;~[JM];~U2T22X6;";
  };
  const std::string frame = at_most(s.frame, 127);
  if (!frame.empty() && frame != b5("無")) {
    open_group();
    // A frame the catalogue doesn't list keeps its own name as the picture. With duplicate names
    // the first entry is used.
    std::string picture = frame;
    const FrameCatalog catalog = read_frame_catalog();
    for (const FrameEntry& f : catalog.frames) {
      if (f.name == frame) {
        picture = catalog.picture_folder + "/" + f.file;
        break;
      }
    }
    out += "~[G;" + picture + ";300;300;300;300;-1];";
  }
  // Left-hand heading item. The count grows by the bytes of label, text and two blanks, so "TO:"
  // with "ABC" adds 8; the padding below depends on it.
  const auto item = [&](bool on, const std::string& label, const std::string& text, std::size_t limit) {
    if (!on) return;
    open_group();
    const std::string t = at_most(text, limit);
    out += label + t + "  ";
    count += static_cast<int>(label.size() + t.size() + 2);
  };
  item(s.to_on, "TO:", s.to_text, 127);
  item(s.from_on, "FROM:", s.from_text, 127);
  item(s.fax_on, "FAX:", s.fax_text, 29);
  item(s.tel_on, "TEL:", s.tel_text, 29);

  bool marker = false;
  // Right-hand heading item. The first one puts the marker "@^^@" before itself, since the padding
  // can't be sized until all widths are known. The width is passed in because the text may be a
  // code, as with the page number, whose length is not what gets counted.
  const auto right_item = [&](bool on, const std::string& text, int width) {
    if (!on) return;
    open_group();
    if (!marker) out += "@^^@";
    marker = true;
    out += text;
    count += width;
  };
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y/%m/%d  ", &now);
  right_item(s.date_on, stamp, 10);
  std::strftime(stamp, sizeof stamp, "%H:%M  ", &now);
  right_item(s.time_on, stamp, 8);
  const std::size_t slash = document_name.find_last_of('/');
  const std::string file = slash == std::string::npos ? document_name : document_name.substr(slash + 1);
  right_item(s.file_on, file + "  ", static_cast<int>(file.size()) + 2);
  right_item(s.page_on, "Page:~[FPAGE0];", 6);

  if (group) {
    // The marker becomes width - count - 4 blanks. In portrait with a count of 14 that is 100 - 14
    // - 4 = 82. From a count of 96 on, fewer than 5 columns are left and the marker is simply
    // removed. Without a right-hand item there is no marker to replace.
    const int width = s.landscape ? 130 : 100;
    if (const std::size_t at = out.find("@^^@"); at != std::string::npos)
      out.replace(at, 4, width - count < 5 ? std::string() : std::string(static_cast<std::size_t>(width - count - 4), ' '));
    out += "};";
  }
  const std::pair<const std::string*, const char*> margins[] = {
      {&s.top, "MT"}, {&s.bottom, "MD"}, {&s.left, "ML"}, {&s.right, "MR"}};
  // An empty margin writes no code. A top margin of "2" becomes "~[MT;787];", as 2000 / 2.54 is
  // cut to 787.
  for (const auto& [value, code] : margins)
    if (!value->empty()) out += "~[" + std::string(code) + ";" + std::to_string(thousandths(at_most(*value, 19))) + "];";
  const std::string font = at_most(s.font, 59);
  if (!font.empty() && font != b5("細明體")) out += "~[CF;" + font + "];";
  for (char c : at_most(s.pre_code, 59))
    if (c != 'I' && c != 'i') out += c;
  if (!out.empty() && out.back() == ';') out.pop_back();
  return out;
}

// The range and the page numbers are not stored. A resolution or font index of -1 is skipped,
// which leaves any value saved earlier in place.
void save_fax_settings(const FaxSettings& s) {
  platform::registry_create_key(RegistryRoot::CurrentUser, kFaxKey);
  put_string("Fax", s.number);
  put_string("Orient", s.landscape ? "H" : "V");
  if (s.resolution >= 0) put_number("Resolution", static_cast<std::uint32_t>(s.resolution));
  // Frames are stored by position counted from 1, with 0 for none, so the first catalogue entry is
  // saved as 1. A name missing from the catalogue is saved as 0 too.
  int frame_position = 0;
  const std::vector<FrameEntry> frames = read_frame_catalog().frames;
  for (std::size_t k = 0; k < frames.size(); ++k)
    if (frames[k].name == s.frame) frame_position = static_cast<int>(k) + 1;
  put_number("PageOutBox", static_cast<std::uint32_t>(frame_position));
  put_string("TitleTo", s.to_text);
  put_number("TitleToChk", s.to_on);
  put_string("TitleText", s.from_text);
  put_number("TitleTextChk", s.from_on);
  put_string("TitleFax", s.fax_text);
  put_number("TitleFaxChk", s.fax_on);
  put_string("TitleTel", s.tel_text);
  put_number("TitleTelChk", s.tel_on);
  put_number("TitleDate", s.date_on);
  put_number("TitleTime", s.time_on);
  put_number("TitleFile", s.file_on);
  put_number("TitlePage", s.page_on);
  put_string("TopMargin", s.top);
  put_string("BottomMargin", s.bottom);
  put_string("LeftMargin", s.left);
  put_string("RightMargin", s.right);
  if (s.font_index >= 0) put_number("DefaultFont", static_cast<std::uint32_t>(s.font_index));
  put_string("PreCode", s.pre_code);
}

void load_fax_settings(FaxSettings& s) {
  get_string("Fax", s.number);
  if (auto v = platform::registry_get_string(RegistryRoot::CurrentUser, kFaxKey, "Orient")) s.landscape = *v == "H";
  if (auto v = platform::registry_get_number(RegistryRoot::CurrentUser, kFaxKey, "Resolution"))
    if (*v < FAX_RESOLUTION_COUNT) s.resolution = static_cast<int>(*v);
  // The reverse of the saved position: 1 picks frames[0]. A position past the end of the current
  // catalogue leaves the frame as it was.
  if (auto v = platform::registry_get_number(RegistryRoot::CurrentUser, kFaxKey, "PageOutBox")) {
    const std::vector<FrameEntry> frames = read_frame_catalog().frames;
    if (*v == 0) s.frame = b5("無");
    else if (*v <= frames.size()) s.frame = frames[*v - 1].name;
  }
  get_string("TitleTo", s.to_text);
  get_flag("TitleToChk", s.to_on);
  get_string("TitleText", s.from_text);
  get_flag("TitleTextChk", s.from_on);
  get_string("TitleFax", s.fax_text);
  get_flag("TitleFaxChk", s.fax_on);
  get_string("TitleTel", s.tel_text);
  get_flag("TitleTelChk", s.tel_on);
  get_flag("TitleDate", s.date_on);
  get_flag("TitleTime", s.time_on);
  get_flag("TitleFile", s.file_on);
  get_flag("TitlePage", s.page_on);
  get_string("TopMargin", s.top);
  get_string("BottomMargin", s.bottom);
  get_string("LeftMargin", s.left);
  get_string("RightMargin", s.right);
  // Only the list position is restored, not the face name in s.font. The dialog selects the face
  // by this index, checks its range there, and reads the name back from the list.
  if (auto v = platform::registry_get_number(RegistryRoot::CurrentUser, kFaxKey, "DefaultFont"))
    s.font_index = static_cast<int>(*v);
  get_string("PreCode", s.pre_code);
}
