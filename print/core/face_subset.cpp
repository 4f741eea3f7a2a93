#include "face_subset.h"

#include <hb-subset.h>

#include <cstddef>
#include <memory>
#include <string_view>

namespace prentis {

namespace {

constexpr hb_tag_t kGlyf = HB_TAG('g', 'l', 'y', 'f');
constexpr hb_tag_t kLoca = HB_TAG('l', 'o', 'c', 'a');
constexpr hb_tag_t kHead = HB_TAG('h', 'e', 'a', 'd');

unsigned u16(std::string_view s, std::size_t at) {
  return static_cast<unsigned>(static_cast<unsigned char>(s[at]) << 8 | static_cast<unsigned char>(s[at + 1]));
}
std::size_t u32(std::string_view s, std::size_t at) { return std::size_t{u16(s, at)} << 16 | u16(s, at + 2); }
void put16(char* at, std::size_t v) {
  at[0] = static_cast<char>(v >> 8 & 0xFF);
  at[1] = static_cast<char>(v & 0xFF);
}
void append(std::string& s, std::size_t v, std::size_t bytes) {
  for (std::size_t i = bytes; i-- > 0;) s.push_back(static_cast<char>(v >> (8 * i) & 0xFF));
}

using Blob = std::unique_ptr<hb_blob_t, decltype(&hb_blob_destroy)>;

std::string_view bytes_of(const Blob& blob) {
  unsigned length = 0;
  const char* data = hb_blob_get_data(blob.get(), &length);
  return data ? std::string_view(data, length) : std::string_view();
}

// A blob that owns the bytes.
hb_blob_t* blob_of(std::string bytes) {
  auto* held = new std::string(std::move(bytes));
  return hb_blob_create(held->data(), static_cast<unsigned>(held->size()), HB_MEMORY_MODE_READONLY, held,
                        [](void* p) { delete static_cast<std::string*>(p); });
}

// The length a simple glyph's outline takes (its header and contour ends,
// instructions, flags and coordinates), as the subsetter trims it; 0 when
// its flags do not fit in it.
std::size_t simple_glyph_length(std::string_view glyph) {
  std::size_t at = 10 + 2 * std::size_t{u16(glyph, 0)};
  if (at + 2 >= glyph.size()) return 0;
  const std::size_t points = std::size_t{u16(glyph, at - 2)} + 1;
  at += 2 + u16(glyph, at);
  std::size_t coordinates = 0, flagged = 0;
  while (at < glyph.size() && flagged < points) {
    const unsigned flag = static_cast<unsigned char>(glyph[at++]);
    std::size_t repeat = 1;
    if (flag & 0x08) {
      if (at >= glyph.size()) return 0;
      repeat += static_cast<unsigned char>(glyph[at++]);
    }
    const std::size_t x = flag & 0x02 ? 1 : flag & 0x10 ? 0 : 2;
    const std::size_t y = flag & 0x04 ? 1 : flag & 0x20 ? 0 : 2;
    coordinates += (x + y) * repeat;
    flagged += repeat;
  }
  return flagged == points ? at + coordinates : 0;
}

// Gives the components of a composite glyph's copy their numbers in the
// subset; false when a record does not fit in the glyph, is of a kind the
// subsetter may read otherwise (a reserved flag), or names a glyph the
// subset does not hold.
bool renumber_components(char* glyph, std::size_t size, const hb_map_t* old_to_new) {
  const std::string_view bytes(glyph, size);
  for (std::size_t at = 10;;) {
    if (at + 4 > size) return false;
    const unsigned flags = u16(bytes, at);
    if (flags & 0xE000) return false;
    const std::size_t record = 4 + (flags & 0x0001 ? 4 : 2) +
                               (flags & 0x0008   ? 2
                                : flags & 0x0040 ? 4
                                : flags & 0x0080 ? 8
                                                 : 0);
    if (at + record > size) return false;
    const hb_codepoint_t number = hb_map_get(old_to_new, u16(bytes, at + 2));
    if (number > 0xFFFF) return false;  // none (HB_MAP_VALUE_INVALID) or too high
    put16(glyph + at + 2, number);
    at += record;
    if (!(flags & 0x0020)) return true;  // no more components
  }
}

// Adds the outlines of the plan's glyphs (glyf, loca, and head naming
// loca's format) to the subset made without them, as the subsetter writes
// them: glyph 0 empty, the rest copied in their new order with their
// components renumbered, each padded to an even length when the table
// then fits a short loca (offsets in words), else unpadded with a long
// loca. False, for the caller to let HarfBuzz write them, when the face's
// outlines are not as the subsetter's own preparing leaves them (trimmed,
// each one readable) or the plan is not read as expected.
bool add_outlines(hb_face_t* source, hb_subset_plan_t* plan, hb_face_t* subset) {
  const Blob head_blob(hb_face_reference_table(source, kHead), &hb_blob_destroy);
  const Blob loca_blob(hb_face_reference_table(source, kLoca), &hb_blob_destroy);
  const Blob glyf_blob(hb_face_reference_table(source, kGlyf), &hb_blob_destroy);
  const std::string_view head = bytes_of(head_blob), loca = bytes_of(loca_blob), glyf = bytes_of(glyf_blob);
  if (head.size() < 54 || u16(head, 0) != 1 || u32(head, 12) != 0x5F0F3CF5 || u16(head, 50) > 1 || glyf.empty())
    return false;
  const bool long_source = u16(head, 50) == 1;
  const std::size_t in_loca = loca.size() / (long_source ? 4 : 2);
  const auto outline = [&](hb_codepoint_t glyph, std::string_view& bytes) {
    if (std::size_t{glyph} + 1 >= in_loca) return false;
    const std::size_t start = long_source ? u32(loca, 4 * glyph) : 2 * std::size_t{u16(loca, 2 * glyph)};
    const std::size_t end = long_source ? u32(loca, 4 * glyph + 4) : 2 * std::size_t{u16(loca, 2 * glyph + 2)};
    if (start > end || end > glyf.size()) return false;
    bytes = glyf.substr(start, end - start);
    return true;
  };

  const hb_map_t* new_to_old = hb_subset_plan_new_to_old_glyph_mapping(plan);
  const hb_map_t* old_to_new = hb_subset_plan_old_to_new_glyph_mapping(plan);
  const unsigned count = hb_map_get_population(new_to_old);
  if (count == 0 || count > 0x10000 || hb_map_get(new_to_old, 0) != 0) return false;
  std::vector<std::string_view> outlines(count);  // glyph 0 stays empty
  std::size_t padded = 0;
  for (unsigned n = 1; n < count; ++n) {
    std::string_view& bytes = outlines[n];
    if (!outline(hb_map_get(new_to_old, n), bytes)) return false;
    // Fewer bytes than a header, or no contours: copied as they are.
    const int contours = bytes.size() < 10 ? 0 : static_cast<std::int16_t>(u16(bytes, 0));
    if (contours < -1 || (contours > 0 && simple_glyph_length(bytes) != bytes.size())) return false;
    padded += bytes.size() + bytes.size() % 2;
  }
  const bool short_loca = padded < 0x1FFFF;

  std::string glyphs, offsets;
  glyphs.reserve(padded);
  offsets.reserve((std::size_t{count} + 1) * (short_loca ? 2 : 4));
  append(offsets, 0, short_loca ? 2 : 4);
  for (const std::string_view bytes : outlines) {
    const std::size_t at = glyphs.size();
    glyphs.append(bytes);
    if (bytes.size() >= 10 && static_cast<std::int16_t>(u16(bytes, 0)) == -1 &&
        !renumber_components(glyphs.data() + at, bytes.size(), old_to_new))
      return false;
    if (short_loca && bytes.size() % 2) glyphs.push_back('\0');
    if (short_loca)
      append(offsets, glyphs.size() / 2, 2);
    else
      append(offsets, glyphs.size(), 4);
  }
  // A table of empty glyphs still holds one byte, as font checkers want.
  if (glyphs.empty()) glyphs.push_back('\0');
  std::string new_head(head);
  put16(new_head.data() + 50, short_loca ? 0 : 1);

  bool added = true;
  for (const auto& [tag, bytes] : {std::pair{kGlyf, &glyphs}, std::pair{kLoca, &offsets}, std::pair{kHead, &new_head}}) {
    hb_blob_t* blob = blob_of(std::move(*bytes));
    added = added && hb_face_builder_add_table(subset, tag, blob);
    hb_blob_destroy(blob);
  }
  return added;
}

}  // namespace

namespace {

// The layout tables: a PDF viewer draws glyphs by number, and the
// subsetter would otherwise add every glyph a substitution reaches.
constexpr hb_tag_t kLayoutTables[] = {HB_TAG('G', 'S', 'U', 'B'), HB_TAG('G', 'P', 'O', 'S'),
                                      HB_TAG('G', 'D', 'E', 'F'), HB_TAG('B', 'A', 'S', 'E'),
                                      HB_TAG('J', 'S', 'T', 'F'), HB_TAG('m', 'o', 'r', 'x'),
                                      HB_TAG('k', 'e', 'r', 'n')};

}  // namespace

FaceSubset subset_face(hb_face_t* prepared, const std::vector<unsigned>& glyphs, OutlineWriter writer) {
  FaceSubset made;
  made.writer = writer;
  const bool copied = writer == OutlineWriter::copied;
  hb_subset_input_t* input = hb_subset_input_create_or_fail();
  if (!input) return made;
  hb_set_t* set = hb_subset_input_glyph_set(input);
  hb_set_add(set, 0);
  for (unsigned g : glyphs) hb_set_add(set, g);
  hb_set_t* drop = hb_subset_input_set(input, HB_SUBSET_SETS_DROP_TABLE_TAG);
  for (const hb_tag_t t : kLayoutTables) hb_set_add(drop, t);
  // The glyph set's closure over composite glyphs does not depend on glyf
  // being written.
  if (copied)
    for (const hb_tag_t t : {kGlyf, kLoca}) hb_set_add(drop, t);
  if (hb_subset_plan_t* plan = hb_subset_plan_create_or_fail(prepared, input)) {
    const hb_map_t* map = hb_subset_plan_old_to_new_glyph_mapping(plan);
    made.numbers.assign(glyphs.size(), 0);
    for (std::size_t i = 0; i < glyphs.size(); ++i)
      if (const hb_codepoint_t n = hb_map_get(map, glyphs[i]); n != HB_MAP_VALUE_INVALID)
        made.numbers[i] = static_cast<std::uint16_t>(n);
    if (hb_face_t* sub = hb_subset_plan_execute_or_fail(plan)) {
      if (!copied || add_outlines(prepared, plan, sub)) {
        hb_blob_t* blob = hb_face_reference_blob(sub);
        unsigned length = 0;
        const char* data = hb_blob_get_data(blob, &length);
        if (data) made.file.assign(data, length);
        hb_blob_destroy(blob);
      }
      hb_face_destroy(sub);
    }
    hb_subset_plan_destroy(plan);
  }
  hb_subset_input_destroy(input);
  if (made.file.empty() && copied) return subset_face(prepared, glyphs, OutlineWriter::harfbuzz);
  return made;
}

std::string subset_cff(hb_face_t* face, const std::vector<unsigned>& glyphs, bool keep_numbers) {
  hb_subset_input_t* input = hb_subset_input_create_or_fail();
  if (!input) return {};
  hb_set_t* set = hb_subset_input_glyph_set(input);
  hb_set_add(set, 0);
  for (unsigned g : glyphs) hb_set_add(set, g);
  hb_set_t* drop = hb_subset_input_set(input, HB_SUBSET_SETS_DROP_TABLE_TAG);
  for (const hb_tag_t t : kLayoutTables) hb_set_add(drop, t);
  if (keep_numbers) hb_subset_input_set_flags(input, HB_SUBSET_FLAGS_RETAIN_GIDS);
  std::string cff;
  if (hb_face_t* sub = hb_subset_or_fail(face, input)) {
    const Blob table(hb_face_reference_table(sub, HB_TAG('C', 'F', 'F', ' ')), &hb_blob_destroy);
    cff = std::string(bytes_of(table));
    hb_face_destroy(sub);
  }
  hb_subset_input_destroy(input);
  return cff;
}

}  // namespace prentis
