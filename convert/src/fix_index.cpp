#include "convert/src/fix_index.h"

#include "convert/src/comma_text.h"

#include <sys/stat.h>

#define XXH_INLINE_ALL
#include <xxhash.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <ctime>
#include <unordered_map>

namespace tranzel {

namespace {

std::size_t char_len(std::string_view s, std::size_t i) {
  return (static_cast<unsigned char>(s[i]) >= 0x81 && i + 1 < s.size()) ? 2 : 1;
}

// Large enough that few pairs pass it by chance (one in a hundred with
// the shipped lists): the pairs that pass cost a search for their group.
constexpr unsigned kPairBits = 1u << 20;

unsigned pair_hash(std::uint32_t first, std::uint32_t second) {
  return ((first << 16 | second) * 0x9E3779B1u) >> 12;
}

// A second, smaller filter of the same pairs, read by the search before
// it looks for the group: most pairs that pass the first by chance fail
// this one.
constexpr unsigned kSecondPairBits = 1u << 17;

unsigned second_pair_hash(std::uint32_t first, std::uint32_t second) {
  return ((first << 16 | second) * 0x85EBCA77u) >> 15;
}

// The count filter: rows that change the count are few.
constexpr unsigned kCountPairBitsLog = 20;
// Texts shorter than this are counted the full way: building the count
// filter would cost more than it saves.
constexpr std::size_t kCountWithFilter = 1024 * 1024;

// Up to this many characters that begin a row, most characters of a text
// begin none, and one look at the table of first characters passes over
// them sooner than the pair filter; with more, most pass that look anyway.
constexpr std::size_t kFewFirsts = 1024;

// The bucket of a pair among 2^bits (bits may be 0).
std::size_t group_hash(std::uint32_t key, unsigned bits) {
  return static_cast<std::size_t>(std::uint64_t{key * 0x85EBCA6Bu} << bits >> 32);
}

void set_bit(std::vector<std::uint64_t>& bits, unsigned k) { bits[k / 64] |= std::uint64_t{1} << (k % 64); }

std::uint32_t char_code(std::string_view s, std::size_t i, std::size_t len) {
  auto b = static_cast<unsigned char>(s[i]);
  return len == 2 ? (static_cast<std::uint32_t>(b) << 8 | static_cast<unsigned char>(s[i + 1])) : b;
}

}  // namespace

const SideInfo& side_info(Side side) {
  static const SideInfo big5{"b5fix.dat", "b5_1.ndx", "b5_2.ndx", "key1.ndx", "b5_map.ndx", "Ageb5fix",
                             "B5fix.dat not found!", 0xA140, 0xF9FE, 22848};
  static const SideInfo gb{"GBfix.dat", "gb_1.ndx", "gb_2.ndx", "key2.ndx", "gb_map.ndx", "Agegbfix",
                           "GBfix.dat not found!", 0x8140, 0xFEFE, 32320};
  return side == Side::Big5 ? big5 : gb;
}

namespace {

// The image: a header, then its sections, each at a multiple of eight
// bytes. It is read where it lies, so it is written in this machine's
// byte order, which the header names.
enum Section {
  kPairBitsSection,
  kSecondPairBitsSection,
  kSingleBitsSection,
  kFirstBitsSection,
  kPairBucketsSection,
  kGroupRestsSection,
  kRowsSection,
  kSingleRowsSection,
  kSourceOffsetsSection,
  kTargetOffsetsSection,
  kTextSection,
  kKeyRecordsSection,
  kSections
};

// Changes whenever the layout, or a hash the filters are made with, does.
constexpr char kImageMagic[8] = {'T', 'Z', 'F', 'I', 'X', '\x02', '\r', '\n'};
constexpr std::uint32_t kByteOrder = 0x01020304;

struct ImageHeader {
  char magic[8];
  std::uint32_t byte_order, side;
  std::uint32_t row_count, longest_source;
  std::uint32_t pair_bucket_bits, few_firsts;
  std::uint32_t stamp_flags, unused;  // bit 0: inputs, bit 1: files
  std::uint64_t inputs_hash, files_hash;
  std::uint64_t checksum;  // of everything after the header
  std::uint64_t source_bytes[4];
  struct {
    std::uint64_t offset, size;
  } sections[kSections];
};

constexpr std::size_t kBitWords = 0x10000 / 64;
constexpr std::size_t kLine = 64;  // bytes of a cache line

// Zeros for the views of an empty index: every filter says no.
alignas(64) const std::uint64_t kZeroBits[kPairBits / 64] = {};
const std::uint32_t kZeroOffsets[1] = {0};

}  // namespace

FixIndex::FixIndex(Side side) : side_(side), info_(&side_info(side)) { clear(); }

void FixIndex::clear() {
  holder_.reset();
  image_ = {};
  row_count_ = 0;
  source_offsets_ = target_offsets_ = std::span<const std::uint32_t>(kZeroOffsets, 1);
  text_ = "";
  single_rows_ = {};
  pair_bits_ = std::span<const std::uint64_t>(kZeroBits, kPairBits / 64);
  second_pair_bits_ = std::span<const std::uint64_t>(kZeroBits, kSecondPairBits / 64);
  single_bits_ = first_bits_ = std::span<const std::uint64_t>(kZeroBits, kBitWords);
  few_firsts_ = true;
  pair_buckets_ = {};
  pair_bucket_bits_ = 0;
  rows_ = {};
  group_rests_ = {};
  key_records_ = {};
  longest_source_ = 0;
  source_bytes_.reset();
}

void FixIndex::build(const std::vector<std::string>& sources, const std::vector<std::string>& targets,
                     const std::vector<Range>& slots) {
  std::vector<std::uint64_t> pair_bits(kPairBits / 64), second_pair_bits(kSecondPairBits / 64);
  std::vector<std::uint64_t> single_bits(kBitWords), first_bits(kBitWords);
  std::vector<std::int32_t> rows;
  std::vector<Group> groups;
  std::vector<SingleRow> single_rows;
  std::size_t longest = 0;
  std::bitset<256> source_bytes;
  for (const std::string& src : sources)
    for (const char c : src) source_bytes.set(static_cast<unsigned char>(c));
  rows.reserve(sources.size());
  groups.reserve(sources.size());
  std::vector<std::pair<std::uint32_t, std::int32_t>> longer;  // (second, row)
  for (std::size_t slot = 0; slot < slots.size(); ++slot) {
    const Range range = slots[slot];
    if (range.first < 0) continue;
    longer.clear();
    const std::size_t singles_begin = rows.size();
    std::uint32_t first_code = 0;
    for (std::int32_t r = range.first; r <= range.last; ++r) {
      const std::string& src = sources[static_cast<std::size_t>(r)];
      if (src.empty() || slot_of(src) != static_cast<int>(slot)) continue;
      longest = std::max(longest, src.size());
      std::size_t first_len = char_len(src, 0);
      first_code = char_code(src, 0, first_len);
      set_bit(first_bits, first_code);
      if (src.size() == first_len) {
        rows.push_back(r);
        set_bit(single_bits, first_code);
      } else {
        longer.emplace_back(char_code(src, first_len, char_len(src, first_len)), r);
      }
    }
    if (rows.size() > singles_begin) single_rows.push_back({first_code, rows[singles_begin]});
    // By second character, then row: the rows came in index order, so this
    // keeps that order within each second character, without the buffer a
    // stable sort would take for every slot.
    std::sort(longer.begin(), longer.end());
    for (std::size_t k = 0; k < longer.size(); ++k) {
      if (k == 0 || longer[k].first != longer[k - 1].first) {
        groups.push_back({longer[k].first, static_cast<std::uint32_t>(rows.size()), 0});
        set_bit(pair_bits, pair_hash(first_code, longer[k].first));
        set_bit(second_pair_bits, second_pair_hash(first_code, longer[k].first));
      }
      rows.push_back(longer[k].second);
      groups.back().end = static_cast<std::uint32_t>(rows.size());
    }
  }
  std::sort(single_rows.begin(), single_rows.end(),
            [](const SingleRow& a, const SingleRow& b) { return a.code < b.code; });
  std::size_t first_count = 0;
  for (const std::uint64_t word : first_bits) first_count += static_cast<std::size_t>(std::popcount(word));

  // The group of each pair, by hash, and the groups' rests.
  unsigned bits = 0;
  while ((kBucketKeys << bits) < 2 * groups.size()) ++bits;
  std::vector<PairBucket> pair_buckets(std::size_t{1} << bits);
  for (PairBucket& bucket : pair_buckets) std::fill(std::begin(bucket.keys), std::end(bucket.keys), kNoPair);
  std::string group_rests;
  const std::size_t mask = pair_buckets.size() - 1;
  auto put_size = [&group_rests](std::size_t n) {
    const auto v = static_cast<std::uint32_t>(n);
    group_rests.append(reinterpret_cast<const char*>(&v), 4);
  };
  for (const Group& group : groups) {
    const std::string& src = sources[static_cast<std::size_t>(rows[group.begin])];
    const std::uint32_t key = char_code(src, 0, char_len(src, 0)) << 16 | group.second;
    std::size_t k = group_hash(key, bits);
    while (pair_buckets[k].keys[kBucketKeys - 1] != kNoPair) k = (k + 1) & mask;
    PairBucket& bucket = pair_buckets[k];
    const auto slot = std::find(bucket.keys, bucket.keys + kBucketKeys, kNoPair) - bucket.keys;
    bucket.keys[slot] = key;
    bucket.rests[slot] = static_cast<std::uint32_t>(group_rests.size());
    // The two characters the group is found by, as the sweep reads them.
    const std::size_t known = char_len(src, 0) + (group.second >= 0x100 ? 2 : 1);
    put_size(group.begin);
    put_size(group.end);
    for (std::uint32_t r = group.begin; r < group.end; ++r) {
      const std::string& row = sources[static_cast<std::size_t>(rows[r])];
      const std::string& target = targets[static_cast<std::size_t>(rows[r])];
      put_size(row.size() - known);
      group_rests.append(row, known);
      put_size(row.size());
      put_size(target.size());
      group_rests += target;
    }
  }

  // Sources and targets: their bytes one after another, and where each begins.
  std::vector<std::uint32_t> source_offsets{0};
  std::string text;
  for (const std::string& src : sources) {
    text += src;
    source_offsets.push_back(static_cast<std::uint32_t>(text.size()));
  }
  std::vector<std::uint32_t> target_offsets{static_cast<std::uint32_t>(text.size())};
  for (const std::string& target : targets) {
    text += target;
    target_offsets.push_back(static_cast<std::uint32_t>(text.size()));
  }
  std::string key_records;
  for (std::size_t slot = 0; slot < slots.size(); ++slot) {
    if (slots[slot].first < 0) continue;
    for (std::int32_t v : {static_cast<std::int32_t>(slot), slots[slot].first, slots[slot].last})
      for (int k = 0; k < 4; ++k)
        key_records += static_cast<char>((static_cast<std::uint32_t>(v) >> (8 * k)) & 0xFF);
  }

  // The image: the header, then each section at a multiple of eight bytes.
  ImageHeader header{};
  std::memcpy(header.magic, kImageMagic, sizeof header.magic);
  header.byte_order = kByteOrder;
  header.side = static_cast<std::uint32_t>(side_);
  header.row_count = static_cast<std::uint32_t>(sources.size());
  header.longest_source = static_cast<std::uint32_t>(longest);
  header.pair_bucket_bits = bits;
  header.few_firsts = first_count <= kFewFirsts;
  for (std::size_t w = 0; w < 4; ++w)
    for (std::size_t b = 0; b < 64; ++b)
      if (source_bytes[w * 64 + b]) header.source_bytes[w] |= std::uint64_t{1} << b;
  const std::pair<const void*, std::size_t> parts[kSections] = {
      {pair_bits.data(), pair_bits.size() * 8},
      {second_pair_bits.data(), second_pair_bits.size() * 8},
      {single_bits.data(), single_bits.size() * 8},
      {first_bits.data(), first_bits.size() * 8},
      {pair_buckets.data(), pair_buckets.size() * sizeof(PairBucket)},
      {group_rests.data(), group_rests.size()},
      {rows.data(), rows.size() * 4},
      {single_rows.data(), single_rows.size() * sizeof(SingleRow)},
      {source_offsets.data(), source_offsets.size() * 4},
      {target_offsets.data(), target_offsets.size() * 4},
      {text.data(), text.size()},
      {key_records.data(), key_records.size()},
  };
  std::size_t size = (sizeof header + 7) / 8 * 8;
  for (std::size_t k = 0; k < kSections; ++k) {
    // Each bucket one cache line of the image (which a mapping of its file
    // begins at a page).
    if (k == kPairBucketsSection) size = (size + kLine - 1) / kLine * kLine;
    header.sections[k] = {size, parts[k].second};
    size += (parts[k].second + 7) / 8 * 8;
  }
  // Eight-byte words from the start of a cache line, so that the
  // sections' numbers are aligned.
  auto bytes = std::shared_ptr<std::uint64_t[]>(new std::uint64_t[(size + kLine) / 8]());
  const auto start = reinterpret_cast<std::uintptr_t>(bytes.get());
  char* const at = reinterpret_cast<char*>((start + kLine - 1) / kLine * kLine);
  std::memcpy(at, &header, sizeof header);
  for (std::size_t k = 0; k < kSections; ++k)
    if (parts[k].second) std::memcpy(at + header.sections[k].offset, parts[k].first, parts[k].second);
  attach(std::move(bytes), std::string_view(at, size), false);
}

bool FixIndex::attach(std::shared_ptr<const void> holder, std::string_view image, bool check) {
  ImageHeader h;
  if (image.size() < sizeof h) return false;
  std::memcpy(&h, image.data(), sizeof h);
  if (std::memcmp(h.magic, kImageMagic, sizeof h.magic) != 0 || h.byte_order != kByteOrder ||
      h.side != static_cast<std::uint32_t>(side_) || h.pair_bucket_bits > 28)
    return false;
  for (const auto& section : h.sections)
    if (section.offset % 8 != 0 || section.offset > image.size() || section.size > image.size() - section.offset)
      return false;
  auto words = [&](Section k) {
    return std::span<const std::uint64_t>(reinterpret_cast<const std::uint64_t*>(image.data() + h.sections[k].offset),
                                          h.sections[k].size / 8);
  };
  auto bytes = [&](Section k) { return std::span<const char>(image.data() + h.sections[k].offset, h.sections[k].size); };
  auto numbers = [&](Section k) {
    return std::span<const std::uint32_t>(reinterpret_cast<const std::uint32_t*>(image.data() + h.sections[k].offset),
                                          h.sections[k].size / 4);
  };
  const std::size_t rows = h.row_count;
  if (h.sections[kPairBitsSection].size != kPairBits / 8 ||
      h.sections[kSecondPairBitsSection].size != kSecondPairBits / 8 ||
      h.sections[kSingleBitsSection].size != kBitWords * 8 || h.sections[kFirstBitsSection].size != kBitWords * 8 ||
      h.sections[kPairBucketsSection].size != (std::size_t{1} << h.pair_bucket_bits) * sizeof(PairBucket) ||
      h.sections[kRowsSection].size % 4 != 0 || h.sections[kSingleRowsSection].size % sizeof(SingleRow) != 0 ||
      h.sections[kSourceOffsetsSection].size != (rows + 1) * 4 ||
      h.sections[kTargetOffsetsSection].size != (rows + 1) * 4 || h.sections[kKeyRecordsSection].size % 12 != 0)
    return false;

  holder_ = std::move(holder);
  image_ = image;
  row_count_ = h.row_count;
  source_offsets_ = numbers(kSourceOffsetsSection);
  target_offsets_ = numbers(kTargetOffsetsSection);
  text_ = image.data() + h.sections[kTextSection].offset;
  const auto single = bytes(kSingleRowsSection);
  single_rows_ = {reinterpret_cast<const SingleRow*>(single.data()), single.size() / sizeof(SingleRow)};
  pair_bits_ = words(kPairBitsSection);
  second_pair_bits_ = words(kSecondPairBitsSection);
  single_bits_ = words(kSingleBitsSection);
  first_bits_ = words(kFirstBitsSection);
  few_firsts_ = h.few_firsts != 0;
  const auto pairs = bytes(kPairBucketsSection);
  pair_buckets_ = {reinterpret_cast<const PairBucket*>(pairs.data()), pairs.size() / sizeof(PairBucket)};
  pair_bucket_bits_ = h.pair_bucket_bits;
  const auto row_numbers = bytes(kRowsSection);
  rows_ = {reinterpret_cast<const std::int32_t*>(row_numbers.data()), row_numbers.size() / 4};
  group_rests_ = bytes(kGroupRestsSection);
  key_records_ = bytes(kKeyRecordsSection);
  longest_source_ = h.longest_source;
  source_bytes_.reset();
  for (std::size_t b = 0; b < 256; ++b)
    if (h.source_bytes[b / 64] >> (b % 64) & 1) source_bytes_.set(b);
  if (check && !image_holds_together()) {
    clear();
    return false;
  }
  return true;
}

// Whatever the fix pass reads stays inside the image and the text: an
// image file is read as it lies, and a damaged one is made again instead.
bool FixIndex::image_holds_together() const {
  const std::size_t text_size = static_cast<std::size_t>(image_.data() + image_.size() - text_);
  std::size_t longest = 0;
  std::bitset<256> source_bytes;
  for (const auto offsets : {source_offsets_, target_offsets_}) {
    for (std::size_t r = 0; r < row_count_; ++r)
      if (offsets[r] > offsets[r + 1] || offsets[r + 1] > text_size) return false;
  }
  for (std::size_t r = 0; r < row_count_; ++r) {
    const std::string_view src = source(r);
    longest = std::max(longest, src.size());
    for (const char c : src) source_bytes.set(static_cast<unsigned char>(c));
  }
  if (longest != longest_source_ || source_bytes != source_bytes_) return false;
  for (const std::int32_t r : rows_)
    if (r < 0 || static_cast<std::size_t>(r) >= row_count_) return false;
  for (std::size_t k = 0; k < single_rows_.size(); ++k) {
    const SingleRow& s = single_rows_[k];
    if (s.row < 0 || static_cast<std::size_t>(s.row) >= row_count_ || s.code > 0xFFFF ||
        (k > 0 && single_rows_[k - 1].code >= s.code))
      return false;
  }
  for (std::size_t at = 0; at < key_records_.size(); at += 12) {
    std::int32_t v[3];
    std::memcpy(v, key_records_.data() + at, 12);
    if (v[0] < 0 || v[0] >= info_->slot_count || v[1] < 0 || v[1] > v[2] ||
        static_cast<std::size_t>(v[2]) >= row_count_)
      return false;
  }
  // The groups one after another, each row's numbers within the rests and
  // its source no longer than the longest.
  std::vector<bool> group_starts(group_rests_.size());
  const char* const rests = group_rests_.data();
  const std::size_t size = group_rests_.size();
  auto number = [&](std::size_t& at, std::uint32_t& v) {
    if (size - at < 4) return false;
    std::memcpy(&v, rests + at, 4);
    at += 4;
    return true;
  };
  for (std::size_t at = 0; at < size;) {
    group_starts[at] = true;
    std::uint32_t begin, end;
    if (!number(at, begin) || !number(at, end) || begin > end || end > rows_.size()) return false;
    for (std::uint32_t k = begin; k < end; ++k) {
      std::uint32_t rest, source_size, target_size;
      if (!number(at, rest) || rest > longest_source_ || size - at < rest) return false;
      at += rest;
      if (!number(at, source_size) || !number(at, target_size) || source_size > longest_source_ ||
          source_size < rest || size - at < target_size)
        return false;
      at += target_size;
    }
  }
  // Every pair found leads to the start of a group, and a search for a
  // pair that is not there ends at an empty place.
  bool any_room = false;
  for (const PairBucket& bucket : pair_buckets_) {
    any_room = any_room || bucket.keys[kBucketKeys - 1] == kNoPair;
    for (std::size_t k = 0; k < kBucketKeys; ++k)
      if (bucket.keys[k] != kNoPair && (bucket.rests[k] >= group_starts.size() || !group_starts[bucket.rests[k]]))
        return false;
  }
  return any_room || pair_buckets_.empty();
}

namespace {

std::uint64_t checksum_of(std::string_view image) {
  const std::string_view body = image.substr(sizeof(ImageHeader));
  return XXH3_64bits(body.data(), body.size());
}

}  // namespace

std::string FixIndex::image(const ImageStamp& stamp) const {
  std::string out(image_);
  if (out.size() < sizeof(ImageHeader)) return {};
  ImageHeader h;
  std::memcpy(&h, out.data(), sizeof h);
  h.stamp_flags = (stamp.has_inputs ? 1u : 0u) | (stamp.has_files ? 2u : 0u);
  h.inputs_hash = stamp.inputs;
  h.files_hash = stamp.files;
  std::memcpy(out.data(), &h, sizeof h);
  seal(out);
  return out;
}

void FixIndex::seal(std::string& image) {
  if (image.size() < sizeof(ImageHeader)) return;
  ImageHeader h;
  std::memcpy(&h, image.data(), sizeof h);
  h.checksum = checksum_of(image);
  std::memcpy(image.data(), &h, sizeof h);
}

bool FixIndex::stamp_of(std::string_view image, ImageStamp& stamp) {
  ImageHeader h;
  if (image.size() < sizeof h) return false;
  std::memcpy(&h, image.data(), sizeof h);
  if (std::memcmp(h.magic, kImageMagic, sizeof h.magic) != 0 || h.byte_order != kByteOrder) return false;
  stamp = {(h.stamp_flags & 1) != 0, h.inputs_hash, (h.stamp_flags & 2) != 0, h.files_hash};
  return true;
}

bool FixIndex::use_image(std::shared_ptr<const void> holder, std::string_view image, bool trusted) {
  clear();
  if (!trusted) {
    // A file damaged on its way is refused at once; one whose checksum
    // holds still has every number checked before it is read.
    ImageHeader h;
    if (image.size() < sizeof h) return false;
    std::memcpy(&h, image.data(), sizeof h);
    if (h.checksum != checksum_of(image)) return false;
  }
  return attach(std::move(holder), image, !trusted);
}

std::vector<FixIndex::Range> FixIndex::slots() const {
  std::vector<Range> slots(static_cast<std::size_t>(info_->slot_count));
  for (std::size_t at = 0; at + 12 <= key_records_.size(); at += 12) {
    std::int32_t v[3];
    std::memcpy(v, key_records_.data() + at, 12);
    slots[static_cast<std::size_t>(v[0])] = {v[1], v[2]};
  }
  return slots;
}

[[gnu::always_inline]] inline const char* FixIndex::group_of(std::uint32_t first, std::uint32_t second) const {
  const unsigned h = second_pair_hash(first, second);
  return second_pair_bits_[h / 64] >> (h % 64) & 1 ? find_group(first, second) : nullptr;
}

std::int32_t FixIndex::single_row(std::uint32_t code) const {
  const auto at = std::lower_bound(single_rows_.begin(), single_rows_.end(), code,
                                   [](const SingleRow& r, std::uint32_t c) { return r.code < c; });
  return at != single_rows_.end() && at->code == code ? at->row : -1;
}

[[gnu::always_inline]] inline const char* FixIndex::find_group(std::uint32_t first, std::uint32_t second) const {
  if (pair_buckets_.empty()) return nullptr;
  const std::uint32_t key = first << 16 | second;
  const std::size_t mask = pair_buckets_.size() - 1;
  for (std::size_t k = group_hash(key, pair_bucket_bits_);; k = (k + 1) & mask) {
    const PairBucket& bucket = pair_buckets_[k];
    // All the keys at once, without a branch for each.
    unsigned found = 0;
    for (std::size_t j = 0; j < kBucketKeys; ++j) found |= static_cast<unsigned>(bucket.keys[j] == key) << j;
    if (found) return group_rests_.data() + bucket.rests[std::countr_zero(found)];
    if (bucket.keys[kBucketKeys - 1] == kNoPair) return nullptr;
  }
}

namespace {

// A number of group_rests_, moving past it.
std::uint32_t number_at(const char*& at) {
  std::uint32_t v;
  std::memcpy(&v, at, 4);
  at += 4;
  return v;
}

}  // namespace

int FixIndex::slot_of(std::string_view text) const {
  if (text.empty()) return -1;
  auto b = static_cast<unsigned char>(text[0]);
  // Single bytes 0x00..0x80 take the slots after the double-byte range.
  const int single_base = static_cast<int>(info_->last_code - info_->first_code) + 1;
  if (b < 0x81) return single_base + b;
  if (text.size() < 2) return -1;
  unsigned code = static_cast<unsigned>(b) << 8 | static_cast<unsigned char>(text[1]);
  if (code < info_->first_code || code > info_->last_code) return -1;
  return static_cast<int>(code - info_->first_code);
}

void FixIndex::set_rows(std::vector<std::string> sources, std::vector<std::string> targets) {
  clear();
  targets.resize(sources.size());
  // Rows of one key lie together in index order; should a key come back
  // after other keys all the same, its slot still covers every one of its
  // rows (the rows between belong to other keys and simply do not match).
  std::vector<Range> slots(static_cast<std::size_t>(info_->slot_count));
  for (std::size_t r = 0; r < sources.size(); ++r) {
    int slot = slot_of(sources[r]);
    if (slot < 0) continue;
    Range& range = slots[static_cast<std::size_t>(slot)];
    if (range.first < 0) range.first = static_cast<std::int32_t>(r);
    range.last = static_cast<std::int32_t>(r);
  }
  build(sources, targets, slots);
}

bool FixIndex::load(std::string_view key_file, std::string_view source_file,
                    std::string_view target_file) {
  clear();
  std::vector<std::string> src = split_lines(source_file);
  std::vector<std::string> tgt = split_lines(target_file);
  if (src.size() != tgt.size() || key_file.size() % 12 != 0) return false;
  std::vector<Range> slots(static_cast<std::size_t>(info_->slot_count));
  auto int_at = [&](std::size_t off) {
    std::uint32_t v = 0;
    for (int k = 3; k >= 0; --k) v = v << 8 | static_cast<unsigned char>(key_file[off + static_cast<std::size_t>(k)]);
    return static_cast<std::int32_t>(v);
  };
  const auto rows = static_cast<std::int32_t>(src.size());
  for (std::size_t off = 0; off < key_file.size(); off += 12) {
    std::int32_t slot = int_at(off), first = int_at(off + 4), last = int_at(off + 8);
    if (slot < 0 || slot >= info_->slot_count || first < 0 || first > last || last >= rows)
      return false;
    // Every row of the range must begin with the slot's character.
    for (std::int32_t r = first; r <= last; ++r)
      if (src[static_cast<std::size_t>(r)].empty()) return false;
    if (slot_of(src[static_cast<std::size_t>(first)]) != slot) return false;
    slots[static_cast<std::size_t>(slot)] = {first, last};
  }
  build(src, tgt, slots);
  return true;
}

void FixIndex::apply(std::string_view text, std::string& out) const {
  std::size_t length = out.size();
  apply_window(text.data(), text.size(), 0, text.size(), out, length);
  out.resize(length);
}

std::size_t FixIndex::apply_window(const char* text, std::size_t n, std::size_t from, std::size_t stop,
                                   std::string& out, std::size_t& length) const {
  const auto* p = reinterpret_cast<const unsigned char*>(text);
  const std::uint64_t* pairs = pair_bits_.data();
  const std::uint64_t* singles = single_bits_.data();
  const std::uint64_t* firsts = first_bits_.data();
  // Written through a pointer into a buffer that always has room for the
  // rest of the window, so characters without rows are copied without
  // checks.
  const std::size_t span = stop > from ? stop - from : 0;
  if (out.size() < length + span + 16) out.resize(length + span + span / 8 + 16);
  char* w = out.data() + length;
  std::size_t i = from;
  while (i < stop) {
    const unsigned c = p[i];
    const std::size_t clen = (c >= 0x81 && i + 1 < n) ? 2 : 1;
    const std::uint32_t code = clen == 2 ? (c << 8 | p[i + 1]) : c;
    if (!(firsts[code / 64] >> (code % 64) & 1)) {
      *w++ = static_cast<char>(c);
      if (clen == 2) *w++ = static_cast<char>(p[i + 1]);
      i += clen;
      continue;
    }
    std::uint32_t second = 0;
    if (const std::size_t j = i + clen; j < n) {
      const unsigned c2 = p[j];
      second = (c2 >= 0x81 && j + 1 < n) ? (c2 << 8 | p[j + 1]) : c2;
    }
    const unsigned h = pair_hash(code, second);
    const bool pair_may = pairs[h / 64] >> (h % 64) & 1;
    if (!pair_may && !(singles[code / 64] >> (code % 64) & 1)) {
      *w++ = static_cast<char>(c);
      if (clen == 2) *w++ = static_cast<char>(p[i + 1]);
      i += clen;
      continue;
    }
    const int slot = slot_of(std::string_view(text + i, clen));
    bool match = false;
    std::size_t match_size = 0, match_row = 0;
    auto try_rows = [&](std::uint32_t b, std::uint32_t e) {
      for (std::uint32_t k = b; k < e && !match; ++k) {
        const auto r = static_cast<std::size_t>(rows_[k]);
        const std::string_view s = source(r);
        if (s.size() <= n - i && std::memcmp(s.data(), p + i, s.size()) == 0) {
          match = true;
          match_size = s.size();
          match_row = r;
        }
      }
    };
    if (slot >= 0) {
      if (pair_may && i + clen < n) {
        if (const char* g = find_group(code, second)) {
          const std::uint32_t begin = number_at(g);
          try_rows(begin, number_at(g));
        }
      }
      if (!match) {
        if (const std::int32_t r = single_row(code); r >= 0) {
          const std::string_view s = source(static_cast<std::size_t>(r));
          if (s.size() <= n - i && std::memcmp(s.data(), p + i, s.size()) == 0) {
            match = true;
            match_size = s.size();
            match_row = static_cast<std::size_t>(r);
          }
        }
      }
    }
    if (!match) {
      *w++ = static_cast<char>(c);
      if (clen == 2) *w++ = static_cast<char>(p[i + 1]);
      i += clen;
      continue;
    }
    const std::string_view t = target(match_row);
    i += match_size;
    // Keep room for this target and everything after it in the window.
    const std::size_t used = static_cast<std::size_t>(w - out.data());
    const std::size_t rest = stop > i ? stop - i : 0;
    if (out.size() - used < t.size() + rest + 2) {
      out.resize((used + t.size() + rest + 2) * 2);
      w = out.data() + used;
    }
    std::memcpy(w, t.data(), t.size());
    w += t.size();
  }
  length = static_cast<std::size_t>(w - out.data());
  return i;
}

FixIndex::Found FixIndex::match_in_input(const CodeTables::Lookup& table, const unsigned char* in,
                                        std::size_t pos, unsigned first, unsigned first_len,
                                        unsigned second) const {
  return match_group(table, in, pos, first, first_len, second, group_of(first, second));
}

[[gnu::always_inline]] inline FixIndex::Found FixIndex::match_group(const CodeTables::Lookup& table,
                                                                  const unsigned char* in, std::size_t pos,
                                                                  unsigned first, unsigned first_len,
                                                                  unsigned second, const char* group) const {
  // A double-byte character outside this side's range begins no row.
  if (first_len == 2 && (first < info_->first_code || first > info_->last_code)) return {};
  // The rest of a source against the table's output from pos + from,
  // converted as it goes (the bytes before are known to match).
  auto matches = [&](std::string_view s, std::size_t from) {
    std::size_t at = pos + from, k = 0;
    while (k < s.size()) {
      const unsigned c = in[at];
      if (c < 0x81) {
        if (static_cast<unsigned char>(s[k]) != c) return false;
        ++k;
        ++at;
        continue;
      }
      const unsigned image = table.by_code[(c - 0x81) << 8 | in[at + 1]];
      if (static_cast<unsigned char>(s[k]) != image >> 8) return false;
      if (k + 1 < s.size() && static_cast<unsigned char>(s[k + 1]) != (image & 0xFF)) return false;
      k += 2;
      at += 2;
    }
    return true;
  };
  if (const char* at = group) {
    // Every source of the group begins with the two whole characters
    // whose images are first and second (an image of two bytes is 0x8140
    // or more, one of one byte under 0x81): only the rest is compared.
    const std::size_t known = first_len + (second >= 0x100 ? 2 : 1);
    const std::uint32_t begin = number_at(at), end = number_at(at);
    for (std::uint32_t k = begin; k < end; ++k) {
      const std::size_t rest = number_at(at);
      const bool found = matches(std::string_view(at, rest), known);
      at += rest;
      const std::size_t source_size = number_at(at), target_size = number_at(at);
      if (found) return {source_size, target_size, at};
      at += target_size;
    }
  }
  // A row of the one character is that character.
  if (!(single_bits_[first / 64] >> (first % 64) & 1)) return {};
  if (const std::int32_t r = single_row(first); r >= 0) {
    const auto row = static_cast<std::size_t>(r);
    return {source(row).size(), target(row).size(), target(row).data()};
  }
  return {};
}

namespace {

// Input bytes of one block of the writing sweep: small enough that the
// block's input and output stay in the first-level cache between its two
// steps.
constexpr std::size_t kBlockBytes = 2048;
// The last block before the end may be shorter, down to this: shorter
// stretches go the checked way, one character at a time.
constexpr std::size_t kShortestBlock = 256;

// A row's target over its source: a few bytes as a rule, copied without a
// call.
inline void put_target(unsigned char* dst, const char* target, std::size_t n) {
  switch (n) {
    case 2: std::memcpy(dst, target, 2); return;
    case 4: std::memcpy(dst, target, 4); return;
    case 6: std::memcpy(dst, target, 6); return;
    case 8: std::memcpy(dst, target, 8); return;
    default: std::memcpy(dst, target, n);
  }
}

// The character at p[k] as the table gives it (a byte under 0x81 stands
// for itself) and its length in the input.
inline void read_image(const unsigned char* p, const std::uint16_t* by_code, std::size_t k, unsigned& code,
                       unsigned& len) {
  const unsigned c = p[k];
  if (c < 0x81) {
    code = c;
    len = 1;
  } else {
    code = by_code[(c - 0x81) << 8 | p[k + 1]];
    len = 2;
  }
}

}  // namespace

template <bool Singles>
bool FixIndex::write_block(const CodeTables::Lookup& table, const unsigned char* p, std::size_t end,
                           std::size_t room_left, Block& b) const {
  // A block before end, and room for its characters as the table writes
  // them with as much again to spare for rows that grow the text (each of
  // which checks its own room below).
  const std::size_t block = std::min(kBlockBytes, end > b.i ? end - b.i : 0);
  if (block < kShortestBlock || room_left < 2 * block + longest_source_ + 64) return false;
  const std::uint64_t* const pairs = pair_bits_.data();
  const std::uint64_t* const singles = single_bits_.data();
  const std::uint16_t* const by_code = table.by_code;
  auto load = [p, by_code](std::size_t k, unsigned& code, unsigned& len) { read_image(p, by_code, k, code, len); };
  // Step one: every character as the table gives it, at the place its
  // input had (w + its offset), and the offsets where a row may begin.
  const std::size_t from = b.i, block_end = from + block;
  std::uint16_t places[kBlockBytes];
  std::uint32_t pairs_at[kBlockBytes];
  std::size_t count = 0, k = from;
  unsigned char* o = b.w;
  unsigned cur, cur_len;
  load(k, cur, cur_len);
  auto note = [&](std::size_t at, unsigned first, unsigned second) {
    const unsigned h = pair_hash(first, second);
    places[count] = static_cast<std::uint16_t>(at - from);
    if (Singles) count += (pairs[h / 64] >> (h % 64) | singles[first / 64] >> (first % 64)) & 1;
    else count += pairs[h / 64] >> (h % 64) & 1;
  };
  while (k < block_end) {
    // A run of double-byte characters, most of a Chinese text, each two
    // bytes on from the one before: nothing to carry but the image.
    if (cur_len == 2) {
      while (k + 2 < block_end && p[k + 2] >= 0x81) {
        const unsigned next = by_code[(p[k + 2] - 0x81u) << 8 | p[k + 3]];
        note(k, cur, next);
        o[0] = static_cast<unsigned char>(cur >> 8);
        o[1] = static_cast<unsigned char>(cur);
        o += 2;
        k += 2;
        cur = next;
      }
    }
    const std::size_t j = k + cur_len;
    unsigned next, next_len;
    load(j, next, next_len);
    note(k, cur, next);
    // Both bytes stored either way; after a one-byte character the second
    // is written over by what follows.
    o[0] = static_cast<unsigned char>(cur_len == 2 ? cur >> 8 : cur);
    o[1] = static_cast<unsigned char>(cur);
    o += cur_len;
    k = j;
    cur = next;
    cur_len = next_len;
  }
  // The first two characters at each of those places, read again there
  // rather than stored for every character.
  for (std::size_t n = 0; n < count; ++n) {
    unsigned first, first_len, second, second_len;
    load(from + places[n], first, first_len);
    load(from + places[n] + first_len, second, second_len);
    pairs_at[n] = first << 16 | second;
  }
  // The groups of the places' pairs, asked for all at once, so that the
  // memory fetches overlap; then, fetched, each group's rows.
  const bool any_groups = !pair_buckets_.empty();
  for (std::size_t n = 0; n < count && any_groups; ++n)
    __builtin_prefetch(&pair_buckets_[group_hash(pairs_at[n], pair_bucket_bits_)]);
  const char* groups[kBlockBytes];
  for (std::size_t n = 0; n < count; ++n) {
    groups[n] = find_group(pairs_at[n] >> 16, pairs_at[n] & 0xFFFF);
    if (groups[n]) {
      __builtin_prefetch(groups[n]);
      __builtin_prefetch(groups[n] + 64);
    }
  }
  // k: where the block's characters end (a byte past block_end when its
  // last character is cut). Step two: the places in turn; a place inside
  // the source of a row written before is passed over.
  std::size_t done = from;         // input before this is final
  std::ptrdiff_t shift = 0;        // output from done on lies this far from w + offset
  for (std::size_t n = 0; n < count; ++n) {
    const std::size_t at = from + places[n];
    if (at < done) continue;
    const Found row = match_group(table, p, at, pairs_at[n] >> 16, p[at] >= 0x81 ? 2 : 1, pairs_at[n] & 0xFFFF,
                                  groups[n]);
    if (!row.source_size) continue;
    unsigned char* const dst = b.w + (at - from) + shift;
    std::size_t e = at;
    while (e < at + row.source_size) e += p[e] >= 0x81 ? 2 : 1;
    if (e != at + row.source_size) {
      // Everything before at stands; the general way goes on from there.
      b.i = at;
      b.w = dst;
      b.stopped = true;
      return true;
    }
    const std::size_t s_size = row.source_size, t_size = row.target_size;
    // What the block holds once this row is written (the characters after
    // it as the first step wrote them, and two bytes that step may write
    // past them): when that does not fit, the rest is left to the checked
    // way, which stops where the room ends.
    const std::size_t after = at + s_size >= k ? 0 : k - (at + s_size);
    if (static_cast<std::size_t>(dst - b.w) + t_size + after + 2 > room_left) {
      if (at == from) return false;
      b.i = at;
      b.w = dst;
      b.stopped = false;
      return true;
    }
    if (at + s_size >= k) {
      // The row reaches past the block's characters: nothing written after
      // it is kept.
      put_target(dst, row.target, t_size);
      b.grown += static_cast<std::ptrdiff_t>(t_size) - static_cast<std::ptrdiff_t>(s_size);
      b.i = at + s_size;
      b.w = dst + t_size;
      b.stopped = false;
      return true;
    }
    if (t_size != s_size) {
      unsigned char* const tail_end = b.w + (k - from) + shift;
      std::memmove(dst + t_size, dst + s_size, static_cast<std::size_t>(tail_end - (dst + s_size)));
      shift += static_cast<std::ptrdiff_t>(t_size) - static_cast<std::ptrdiff_t>(s_size);
      b.grown += static_cast<std::ptrdiff_t>(t_size) - static_cast<std::ptrdiff_t>(s_size);
    }
    put_target(dst, row.target, t_size);
    done = at + s_size;
  }
  b.w += static_cast<std::ptrdiff_t>(k - from) + shift;
  b.i = k;
  b.stopped = false;
  return true;
}

template <bool Write, bool Gate>
FixIndex::Sweep FixIndex::sweep_as(const CodeTables::Lookup& table, std::string_view text, std::size_t pos,
                                   char* out, std::size_t room, std::uint16_t last_two, std::size_t until) const {
  const auto* const p = reinterpret_cast<const unsigned char*>(text.data());
  const std::size_t n = text.size();
  const std::size_t margin = lookahead() + 4;
  // Every position before end has the longest source and the character
  // after the next one inside the text; none at or after until is looked at.
  const std::size_t end = std::min(until, n > margin ? n - margin : 0);
  // Copies in locals: the output bytes could otherwise alias them.
  const std::uint64_t* const pairs = pair_bits_.data();
  const std::uint64_t* const singles = single_bits_.data();
  const std::uint64_t* const firsts = first_bits_.data();
  const std::uint16_t* const by_code = table.by_code;
  auto load = [p, by_code](std::size_t k, unsigned& code, unsigned& len) { read_image(p, by_code, k, code, len); };
  // The row that begins at i (none: a source_size of 0).
  auto row_at = [&](std::size_t i, unsigned cur, unsigned cur_len, unsigned next) -> Found {
    if (Gate && !(firsts[cur / 64] >> (cur % 64) & 1)) return {};
    const unsigned h = pair_hash(cur, next);
    if ((pairs[h / 64] >> (h % 64) | singles[cur / 64] >> (cur % 64)) & 1) [[unlikely]]
      return match_in_input(table, p, i, cur, cur_len, next);
    return {};
  };
  auto* const start = reinterpret_cast<unsigned char*>(out);
  unsigned char* w = start;
  // Characters come out as long as they went in; only rows change that.
  std::ptrdiff_t grown = 0;
  std::size_t i = pos;
  // The last two bytes made, kept when counting; a writer reads them back
  // from its output at the end.
  unsigned two = last_two;
  bool full = false;
  for (;;) {
    if (Write) {
      Block b{i, w, grown, false};
      const std::size_t room_left = room - static_cast<std::size_t>(w - start);
      if (single_rows_.empty() ? write_block<false>(table, p, end, room_left, b)
                               : write_block<true>(table, p, end, room_left, b)) {
        i = b.i;
        w = b.w;
        grown = b.grown;
        if (b.stopped) break;
        continue;
      }
    }
    // Up to the next row, the characters before stop are written without
    // checks: there is room for each and two bytes more.
    std::size_t stop = end;
    if (Write) {
      const auto made = static_cast<std::size_t>(w - start);
      stop = std::min(end, i + (room > made + 2 ? room - made - 2 : 0));
    }
    Found row;
    if (i < stop) {
      unsigned cur, cur_len;
      load(i, cur, cur_len);
      while (i < stop) {
        const std::size_t j = i + cur_len;
        unsigned next, next_len;
        load(j, next, next_len);
        if ((row = row_at(i, cur, cur_len, next)).source_size) break;
        if (Write) {
          // Both bytes stored either way; after a one-byte character the
          // second is written over by what follows.
          w[0] = static_cast<unsigned char>(cur_len == 2 ? cur >> 8 : cur);
          w[1] = static_cast<unsigned char>(cur);
          w += cur_len;
        } else {
          two = cur_len == 2 ? cur : (two << 8 | cur);
        }
        i = j;
        cur = next;
        cur_len = next_len;
      }
    }
    if (!row.source_size) {
      if (i >= end) break;
      // Short of room: one character, if it fits.
      unsigned cur, cur_len, next, next_len;
      load(i, cur, cur_len);
      load(i + cur_len, next, next_len);
      row = row_at(i, cur, cur_len, next);
      if (!row.source_size) {
        if (room - static_cast<std::size_t>(w - start) < cur_len) {
          full = true;
          break;
        }
        if (cur_len == 2) *w++ = static_cast<unsigned char>(cur >> 8);
        *w++ = static_cast<unsigned char>(cur);
        i += cur_len;
        continue;
      }
    }
    // The row at i: its target in place of its source.
    const std::size_t s_size = row.source_size, t_size = row.target_size;
    const auto* const t = reinterpret_cast<const unsigned char*>(row.target);
    // A source that ends inside a character leaves the rest to be read
    // from the table's output, which the caller does.
    std::size_t e = i;
    while (e < i + s_size) e += p[e] >= 0x81 ? 2 : 1;
    if (e != i + s_size) break;
    if (Write) {
      if (t_size > room - static_cast<std::size_t>(w - start)) {
        full = true;
        break;
      }
      std::memcpy(w, t, t_size);
      w += t_size;
    } else if (t_size >= 2) {
      two = t[t_size - 2] << 8 | t[t_size - 1];
    } else if (t_size == 1) {
      two = two << 8 | t[0];
    }
    grown += static_cast<std::ptrdiff_t>(t_size) - static_cast<std::ptrdiff_t>(s_size);
    i += s_size;
  }
  if (Write) {
    const auto made = static_cast<std::size_t>(w - start);
    if (made >= 2) two = w[-2] << 8 | w[-1];
    else if (made == 1) two = two << 8 | w[-1];
  }
  return Sweep{i, static_cast<std::size_t>(static_cast<std::ptrdiff_t>(i - pos) + grown),
               static_cast<std::uint16_t>(two), full};
}

FixIndex::Sweep FixIndex::sweep(const CodeTables::Lookup& table, std::string_view in, std::size_t pos, char* out,
                                std::size_t room, std::uint16_t last_two) const {
  if (out)
    return few_firsts_ ? sweep_as<true, true>(table, in, pos, out, room, last_two, SIZE_MAX)
                       : sweep_as<true, false>(table, in, pos, out, room, last_two, SIZE_MAX);
  if (in.size() - pos >= kCountWithFilter) return count(table, in, pos, last_two);
  return sweep_as<false, false>(table, in, pos, nullptr, 0, last_two, SIZE_MAX);
}

namespace {

// Rows that can make a count differ from the input's length: their target
// is not as long as their source, or their source ends in the first byte
// of a character (the sweep hands such a match on to the general way).
bool changes_count(std::string_view source, std::string_view target) {
  if (source.size() != target.size()) return true;
  std::size_t i = 0, len = 0;
  while (i < source.size()) i += len = char_len(source, i);
  return len == 1 && static_cast<unsigned char>(source.back()) >= 0x81;
}

unsigned count_hash(std::uint32_t first, std::uint32_t second) {
  return ((first << 16 | second) * 0x9E3779B1u) >> (32 - kCountPairBitsLog);
}

}  // namespace

bool FixIndex::CountFilter::may_change(unsigned cur, unsigned next) const {
  const unsigned h = count_hash(cur, next);
  if (pairs[h / 64] >> (h % 64) & 1) return true;
  return any_firsts && (firsts[cur / 64] >> (cur % 64) & 1);
}

FixIndex::CountFilter FixIndex::count_filter(const CodeTables::Lookup& table) const {
  CountFilter f;
  f.pairs.assign((std::size_t{1} << kCountPairBitsLog) / 64, 0);
  f.firsts.assign(0x10000 / 64, 0);
  f.starts.assign(0x10000 / 64, 0);
  // The images of the first two characters of each row that changes the
  // count (second = none for a row of one character).
  constexpr unsigned kNone = 0xFFFFFFFF;
  std::vector<std::pair<unsigned, unsigned>> starts;
  std::vector<bool> wanted(0x10000);
  for (const std::int32_t r : rows_) {
    const std::string_view s = source(static_cast<std::size_t>(r));
    if (!changes_count(s, target(static_cast<std::size_t>(r)))) continue;
    const std::size_t first_len = char_len(s, 0);
    const unsigned first = char_code(s, 0, first_len);
    const unsigned second = s.size() > first_len ? char_code(s, first_len, char_len(s, first_len)) : kNone;
    starts.emplace_back(first, second);
    wanted[first] = true;
    if (second != kNone) wanted[second] = true;
  }
  if (starts.empty()) return f;
  // The input codes whose image is wanted: a single byte stands for itself.
  std::unordered_map<unsigned, std::vector<unsigned>> codes_of;
  for (unsigned c = 0; c < 0x81; ++c)
    if (wanted[c]) codes_of[c].push_back(c);
  for (unsigned code = 0x8100; code <= 0xFFFF; ++code)
    if (const unsigned image = table.image(code); wanted[image]) codes_of[image].push_back(code);
  for (const auto& [first, second] : starts) {
    const std::vector<unsigned>& firsts = codes_of[first];
    if (second == kNone || firsts.size() * codes_of[second].size() > 4096) {
      for (const unsigned c : firsts) {
        set_bit(f.firsts, c);
        set_bit(f.starts, c);
      }
      f.any_firsts = true;
      continue;
    }
    for (const unsigned a : firsts) {
      set_bit(f.starts, a);
      for (const unsigned b : codes_of[second]) set_bit(f.pairs, count_hash(a, b));
    }
  }
  return f;
}

FixIndex::Sweep FixIndex::count(const CodeTables::Lookup& table, std::string_view text, std::size_t pos,
                                std::uint16_t last_two) const {
  return count_with(table, count_filter(table), text, pos, last_two, SIZE_MAX);
}

FixIndex::Sweep FixIndex::count_part(const CodeTables::Lookup& table, const CountFilter& filter,
                                     std::string_view in, std::size_t pos, std::size_t until) const {
  return count_with(table, filter, in, pos, 0, until);
}

FixIndex::Sweep FixIndex::write_part(const CodeTables::Lookup& table, std::string_view in, std::size_t pos,
                                     std::size_t until, char* out, std::size_t room) const {
  return few_firsts_ ? sweep_as<true, true>(table, in, pos, out, room, 0, until)
                     : sweep_as<true, false>(table, in, pos, out, room, 0, until);
}

FixIndex::Sweep FixIndex::count_with(const CodeTables::Lookup& table, const CountFilter& filter,
                                     std::string_view text, std::size_t pos, std::uint16_t last_two,
                                     std::size_t until) const {
  const auto* const p = reinterpret_cast<const unsigned char*>(text.data());
  const std::size_t n = text.size();
  const std::size_t margin = lookahead() + 4;
  const std::size_t end = std::min(until, n > margin ? n - margin : 0);
  // Read in the loop itself: most characters go no further.
  const std::uint64_t* const starts = filter.starts.data();
  // A branch, not a select: the next character's place is then guessed
  // rather than waited for.
  auto code_at = [p](std::size_t k, unsigned& code, unsigned& len) {
    const unsigned c = p[k];
    if (c >= 0x81) [[likely]] {
      code = c << 8 | p[k + 1];
      len = 2;
    } else {
      code = c;
      len = 1;
    }
  };
  auto image_at = [p, &table](std::size_t k, unsigned& image, unsigned& len) {
    const unsigned c = p[k];
    if (c >= 0x81) {
      image = table.image(c << 8 | p[k + 1]);
      len = 2;
    } else {
      image = c;
      len = 1;
    }
  };

  // Where the full sweep has got to, and what it has made so far beyond
  // the input's length.
  std::size_t swept = pos;
  std::uint16_t two_at_swept = last_two;
  std::ptrdiff_t grown = 0;

  // A position that no row can cover is one the full sweep reaches, and
  // the last two bytes made before it are those of the characters there as
  // the table gives them. Found by walking from a character boundary: a
  // row that matches at a place the walk passes covers its source (and
  // decides the two bytes after it), and one that begins before the
  // walk's start reaches at most the longest source into it.
  const std::size_t window = longest_source_ + 2;
  // Looked for from an anchor, a character boundary some way back.
  const std::size_t reach = window + 64;
  std::size_t anchor = pos, older_anchor = pos;
  auto reached_start = [&](std::size_t x) -> std::pair<std::size_t, std::uint16_t> {
    if (x - swept <= 2 * reach) return {swept, two_at_swept};
    const std::size_t a = x - anchor >= reach ? anchor : older_anchor;
    if (a <= swept) return {swept, two_at_swept};
    std::size_t found = swept;
    std::uint16_t found_two = two_at_swept;
    std::size_t clear_from = a + window;
    // The images of the last two characters passed.
    unsigned last = 0, last_len = 1, before = 0;
    unsigned cur, cur_len;
    image_at(a, cur, cur_len);
    for (std::size_t y = a; y < x;) {
      if (y >= clear_from) {
        found = y;
        found_two = static_cast<std::uint16_t>(last_len == 2 ? last : (before & 0xFF) << 8 | last);
      }
      unsigned next, next_len;
      image_at(y + cur_len, next, next_len);
      const unsigned h = pair_hash(cur, next);
      if ((pair_bits_[h / 64] >> (h % 64) | single_bits_[cur / 64] >> (cur % 64)) & 1) {
        if (const Found r = match_in_input(table, p, y, cur, cur_len, next); r.source_size)
          clear_from = std::max(clear_from, y + r.source_size + 2);
      }
      before = last;
      last = cur;
      last_len = cur_len;
      y += cur_len;
      cur = next;
      cur_len = next_len;
    }
    return {found, found_two};
  };
  // The full sweep from such a position through the positions before x;
  // false when it stopped early, at a source that ends inside a character.
  auto sweep_to = [&](std::size_t x) {
    const auto [from, two] = reached_start(x);
    const Sweep r = sweep_as<false, false>(table, text, from, nullptr, 0, two, x);
    grown += static_cast<std::ptrdiff_t>(r.made) - static_cast<std::ptrdiff_t>(r.pos - from);
    swept = r.pos;
    two_at_swept = r.last_two;
    return r.pos >= std::min(x, end);
  };
  auto result = [&] {
    return Sweep{swept, static_cast<std::size_t>(static_cast<std::ptrdiff_t>(swept - pos) + grown), two_at_swept,
                 false};
  };

  // A stretch at a time, each beginning at an anchor.
  std::size_t i = pos;
  while (i < end) {
    older_anchor = anchor;
    anchor = i;
    const std::size_t stretch_end = std::min(end, i + reach);
    unsigned cur, cur_len;
    code_at(i, cur, cur_len);
    while (i < stretch_end) {
      const std::size_t j = i + cur_len;
      unsigned next, next_len;
      code_at(j, next, next_len);
      if ((starts[cur / 64] >> (cur % 64) & 1) && filter.may_change(cur, next)) [[unlikely]] {
        if (!sweep_to(i + 1)) return result();
        i = anchor = older_anchor = swept;
        break;
      }
      i = j;
      cur = next;
      cur_len = next_len;
    }
  }
  // The end as the full sweep meets it.
  sweep_to(std::max(end, swept));
  return result();
}

std::vector<FixRow> parse_fix_rows(const std::vector<std::string>& lines) {
  std::vector<FixRow> rows;
  rows.reserve(lines.size());
  for (const std::string& line : lines) {
    std::vector<std::string> f = split_comma_text(line);
    if (f.empty() || f.size() > 2 || f[0].empty()) continue;
    rows.push_back({std::move(f[0]), f.size() == 2 ? std::move(f[1]) : std::string()});
  }
  return rows;
}

void sort_into_index_order(std::vector<FixRow>& rows) {
  std::stable_sort(rows.begin(), rows.end(), [](const FixRow& a, const FixRow& b) {
    return std::string_view(a.source) > std::string_view(b.source);
  });
}

std::vector<std::string> PrepareSTfixForGB(const std::vector<std::string>& lines,
                                           const CodeTables& tables) {
  std::string joined;
  for (const std::string& line : lines) {
    std::vector<std::string> f = split_comma_text(line);
    if (f.size() != 2 || f[1].empty()) continue;
    joined += join_comma_text({f[1], f[0]});
    joined += "\r\n";
  }
  tables.rewrite_in_place(joined, Big5ToGb);
  return split_lines(joined);
}

std::int32_t file_age(const std::string& path) {
  struct stat st {};
  if (path.empty() || ::stat(path.c_str(), &st) != 0) return -1;
  std::tm tm {};
  time_t t = st.st_mtime;
  localtime_r(&t, &tm);
  int year = std::max(0, tm.tm_year + 1900 - 1980);
  std::uint32_t v = static_cast<std::uint32_t>(year) << 25 | static_cast<std::uint32_t>(tm.tm_mon + 1) << 21 |
                    static_cast<std::uint32_t>(tm.tm_mday) << 16 | static_cast<std::uint32_t>(tm.tm_hour) << 11 |
                    static_cast<std::uint32_t>(tm.tm_min) << 5 | static_cast<std::uint32_t>(tm.tm_sec / 2);
  return static_cast<std::int32_t>(v);
}

}  // namespace tranzel
