#include "convert/src/converter.h"

#include "convert/src/conversion_stream.h"
#include "convert/src/index_files.h"
#include "convert/src/kept_result.h"
#include "convert/src/messages.h"
#include "convert/src/resources.h"
#include "convert/src/split_conversion.h"
#include "convert/src/unicode_text.h"

#include <climits>
#include <cstring>
#include <mutex>

namespace tranzel {

ConverterState& state() {
  static ConverterState s;
  return s;
}

std::shared_mutex& state_mutex() {
  static std::shared_mutex m;
  return m;
}

namespace {

// Callers convert each text twice (size query, then into their buffer):
// what this thread's last size query found, for its call after it.
struct CallMemory {
  // The size the query found for this input, so that the second call can
  // refuse a buffer that is too small before writing into it.
  struct LastSize {
    int key = -1;                 // which conversion (direction and codes)
    unsigned generation = 0;      // of the tables and indexes it used
    const char* input = nullptr;  // the caller's input and its length
    std::size_t length = 0;
    std::size_t size = 0;         // the result's, terminator included
  } last;
  // The result itself, when the query kept it.
  KeptResult kept;
};

CallMemory& call_memory() {
  thread_local CallMemory m;
  return m;
}

}  // namespace

void reset_state() {
  state() = ConverterState{};
  call_memory().last = {};
  call_memory().kept.release();
}

void LoadCodeTables() {
  ConverterState& s = state();
  // Filled from STRTBL when the library was built, which also checked
  // every line of it: nothing to read or fill here.
  s.tables = CodeTables::prebuilt(res::kGbToBig5ByCode, res::kBig5ToGbByCode);
  s.tables_loaded = true;
  ++s.generation;
}

namespace {

void init_side(Side side) {
  ConverterState& s = state();
  if (!s.tables_loaded) LoadCodeTables();
  bool& ready = side == Side::Big5 ? s.big5_ready : s.gb_ready;
  if (ready) return;
  if (side == Side::Big5) BuildB5FixIndex(false);
  else BuildGBFixIndex(false);
  ready = true;
}

}  // namespace

void InitSide(Side side) {
  ConverterState& s = state();
  {
    const std::shared_lock lock(state_mutex());
    if (side == Side::Big5 ? s.big5_ready : s.gb_ready) return;
  }
  const MessagesHeld held;
  const std::unique_lock lock(state_mutex());
  init_side(side);
}

void InitTables() {
  ConverterState& s = state();
  {
    const std::shared_lock lock(state_mutex());
    if (s.tables_loaded) return;
  }
  const MessagesHeld held;
  const std::unique_lock lock(state_mutex());
  if (!s.tables_loaded) LoadCodeTables();
}

void RefreshChangedSides() {
  ConverterState& s = state();
  bool changed[2] = {false, false};
  {
    const std::shared_lock lock(state_mutex());
    changed[0] = s.big5_ready && SideFilesStamp(Side::Big5) != s.files_seen[0];
    changed[1] = s.gb_ready && SideFilesStamp(Side::Gb) != s.files_seen[1];
  }
  if (!changed[0] && !changed[1]) return;
  const MessagesHeld held;
  const std::unique_lock lock(state_mutex());
  if (changed[0] && SideFilesStamp(Side::Big5) != s.files_seen[0]) BuildB5FixIndex(false);
  if (changed[1] && SideFilesStamp(Side::Gb) != s.files_seen[1]) BuildGBFixIndex(false);
}

void InitConverter() {
  ConverterState& s = state();
  {
    const std::shared_lock lock(state_mutex());
    if (s.initialised) return;
  }
  const MessagesHeld held;
  const std::unique_lock lock(state_mutex());
  init_side(Side::Big5);
  init_side(Side::Gb);
  s.initialised = true;
}

bool B5IndexIsStale() { return IndexIsStale(Side::Big5); }
bool GBIndexIsStale() { return IndexIsStale(Side::Gb); }
void BuildB5FixIndex(bool force) { BuildSideIndex(state().big5_side, force); }
void BuildGBFixIndex(bool force) { BuildSideIndex(state().gb_side, force); }

void ConvertStream(std::string& buffer, Direction d) {
  ConverterState& s = state();
  if (!s.tables_loaded) LoadCodeTables();
  std::string out;
  out.reserve(buffer.size() + 1);
  StringSink sink(out);
  FixStream stream(s.tables, d == GbToBig5 ? s.big5_side : s.gb_side, d, sink, buffer.size());
  stream.feed(PassMark(buffer, sink));
  stream.finish();
  buffer = std::move(out);
}

std::u32string ConvertGlyphs(std::u32string_view text, int typeface) {
  std::u32string out;
  out.reserve(text.size());
  GlyphStream glyphs(typeface, text.size() * 2);
  glyphs.feed(text, out);
  glyphs.finish(out);
  return out;
}

void UniConvertStream(std::string& buffer, int incode, int outcode, bool bom, int typeface) {
  std::string out;
  StringSink sink(out);
  UniConvert(buffer, incode, outcode, bom, typeface, sink);
  buffer = std::move(out);
}

namespace {

// Zero bytes that end a result of total bytes whose last two are given.
std::size_t terminator_bytes(const BufferSink& r, bool wide) {
  if (!wide) return r.total() == 0 || r.last() != 0 ? 1 : 0;
  // Whole units only: an odd byte count gets a zero byte first.
  const std::size_t pad = r.total() % 2;
  const unsigned char a = pad ? r.last() : r.before_last();
  const unsigned char b = pad ? 0 : r.last();
  const bool ends_in_zero_unit = r.total() + pad >= 2 && a == 0 && b == 0;
  return pad + (ends_in_zero_unit ? 0 : 2);
}

}  // namespace

int deliver(std::string_view input, int key, bool wide, char* out, int out_size, const char* too_small,
            const std::function<void(BufferSink&)>& convert, bool keep) {
  if (out_size < 0) return -1;
  // A long text read into fresh memory (a file, say) is read faster from
  // large pages: each call asks, and a text already in them costs little.
  TakeInLargePages(input);
  ConverterState& s = state();
  CallMemory& memory = call_memory();
  auto& last = memory.last;
  auto too_large = [] {
    show_message(MessageKind::Error, "result is larger than 2 GB");
    return -1;
  };
  auto refuse = [&](std::size_t size) {
    show_message(MessageKind::Error,
                 std::string(too_small) + "\r\nrequired size: " + std::to_string(size) + " bytes");
    return -1;
  };
  const bool known = last.key == key && last.generation == s.generation && last.input == input.data() &&
                     last.length == input.size();
  std::size_t size = last.size;
  KeptResult& result = memory.kept;
  // A text split across threads has each part's pages taken by its thread.
  if (out_size == 0 && keep && result.reserve(input, threads_for(input.size()) < 2)) {
    // Converted once, into memory of its own that the next call copies
    // (and that may be written past the result on the way).
    BufferSink writer(result.data(), result.room());
    writer.allow_scratch();
    convert(writer);
    size = writer.total() + terminator_bytes(writer, wide);
    if (size > static_cast<std::size_t>(INT_MAX)) return too_large();
    last = {key, s.generation, input.data(), input.size(), size};
    if (writer.overflowed()) result.release();
    else result.keep(input, key, s.generation, writer.total(), size);
    return static_cast<int>(size);
  }
  if (out_size > 0 && known && result.holds(input, key, s.generation)) {
    if (static_cast<std::size_t>(out_size) < size) return refuse(size);
    if (out == nullptr) return -1;
    const std::size_t made = result.made();
    result.copy_out(out);
    std::memset(out + made, 0, size - made);
    return static_cast<int>(size);
  }
  // Anything else kept belongs to another text or was already used.
  result.release();
  if (out_size == 0 || !known) {
    // Only counted: nothing is kept but the size.
    BufferSink counter(nullptr, 0);
    convert(counter);
    size = counter.total() + terminator_bytes(counter, wide);
    if (size > static_cast<std::size_t>(INT_MAX)) return too_large();
    last = {key, s.generation, input.data(), input.size(), size};
    if (out_size == 0) return static_cast<int>(size);
  }
  if (static_cast<std::size_t>(out_size) < size) return refuse(size);
  if (out == nullptr) return -1;

  // Straight into the caller's buffer.
  BufferSink writer(out, static_cast<std::size_t>(out_size));
  convert(writer);
  const std::size_t end = writer.total() + terminator_bytes(writer, wide);
  // Only a caller that changed its input since the size query meets a
  // result longer than that size.
  if (end > static_cast<std::size_t>(INT_MAX)) return too_large();
  if (writer.overflowed() || end > static_cast<std::size_t>(out_size)) {
    last = {key, s.generation, input.data(), input.size(), end};
    return refuse(end);
  }
  std::memset(out + writer.total(), 0, end - writer.total());
  last.size = end;
  return static_cast<int>(end);
}

}  // namespace tranzel
