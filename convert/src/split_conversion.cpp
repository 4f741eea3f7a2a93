#include "convert/src/split_conversion.h"

#include "convert/src/conversion_stream.h"
#include "convert/src/converter.h"
#include "convert/src/kept_result.h"

#include <sched.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <cstdint>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>

namespace tranzel {

namespace {

// Below this a conversion takes a few milliseconds, less than it would
// gain from starting threads.
constexpr std::size_t kSplitFrom = 4u << 20;
// Past this many threads the memory bus, not the processors, sets the pace.
constexpr std::size_t kMostThreads = 8;
// Several parts a thread, taken in turn: a thread that starts late or
// shares its processor takes fewer, and the others do not wait for it.
constexpr std::size_t kPartsPerThread = 4;
constexpr std::size_t kSmallestPart = 256u << 10;
// How far past the wanted place a cut is looked for.
constexpr std::size_t kCutSearch = 64u << 10;
// What the one-thread way converts after the last cut: it also takes the
// end of the text, where positions see less than a full look-ahead.
constexpr std::size_t kTail = 64u << 10;
// What a part may make beyond its input's length when written where its
// input lies (nearly every row puts out as many bytes as its source).
constexpr std::size_t kSlack = 64u << 10;
// Texts from this long are read from large pages, of this size.
constexpr std::size_t kLargePagesFrom = 4u << 20;
constexpr std::size_t kLargePage = 2u << 20;

std::size_t processors() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) != 0) return 1;
  return static_cast<std::size_t>(CPU_COUNT(&set));
}

// Runs job(0) .. job(n - 1) on up to threads threads, this one among
// them, each taking the next job that no other has taken.
template <class Job>
void run_side_by_side(std::size_t n, std::size_t threads, const Job& job) {
  std::atomic<std::size_t> next{0};
  const auto work = [&] {
    for (std::size_t k; (k = next.fetch_add(1)) < n;) job(k);
  };
  std::vector<std::jthread> helpers;  // joined on the way out
  helpers.reserve(threads);
  try {
    for (std::size_t t = 1; t < std::min(threads, n); ++t) helpers.emplace_back(work);
  } catch (const std::system_error&) {
    // Fewer threads: the jobs get done all the same.
  }
  work();
}

// The last two bytes made after parts made in turn, each swept from a
// last_two of 0.
std::uint16_t last_two_after(std::uint16_t two, const std::vector<FixIndex::Sweep>& parts) {
  for (const FixIndex::Sweep& r : parts) {
    if (r.made >= 2) two = r.last_two;
    else if (r.made == 1) two = static_cast<std::uint16_t>(two << 8 | (r.last_two & 0xFF));
  }
  return two;
}

// What a size query found of the parts of a text, for the conversion
// that follows it. Only a hint: the conversion checks that each part makes
// what it says, so a text changed in between is converted all the same.
struct PartSizes {
  const FixIndex* fixes;
  const char* data;
  std::size_t size;
  std::vector<std::size_t> cuts, made;
};

std::mutex remembered_mutex;
std::optional<PartSizes> remembered;

void remember_parts(PartSizes sizes) {
  const std::lock_guard lock(remembered_mutex);
  remembered = std::move(sizes);
}

std::optional<PartSizes> remembered_parts(const FixIndex& fixes, std::string_view in) {
  const std::lock_guard lock(remembered_mutex);
  if (remembered && remembered->fixes == &fixes && remembered->data == in.data() && remembered->size == in.size())
    return remembered;
  return std::nullopt;
}

}  // namespace

std::vector<std::size_t> conversion_cuts(const FixIndex& fixes, std::string_view in, std::size_t parts) {
  const auto* p = reinterpret_cast<const unsigned char*>(in.data());
  const std::size_t n = in.size();
  std::vector<std::size_t> cuts{0};
  if (parts < 2 || n <= kTail) return cuts;
  // x follows a byte that is never the second byte of a character and
  // that no source holds: in a well-formed text a character begins there
  // and no row reaches across. Each part checks that it ends right at its
  // cut, which proves the cut for any text.
  auto cut_at = [&](std::size_t x) { return p[x - 1] < 0x40 && fixes.in_no_source(p[x - 1]); };
  auto cut_from = [&](std::size_t want) -> std::size_t {
    const std::size_t limit = std::min(n, want + kCutSearch);
    for (std::size_t x = std::max<std::size_t>(want, 1); x < limit; ++x)
      if (cut_at(x)) return x;
    return 0;
  };
  const std::size_t body = n - kTail;
  for (std::size_t k = 1; k < parts; ++k)
    if (const std::size_t x = cut_from(body / parts * k); x > cuts.back() && x < body) cuts.push_back(x);
  if (const std::size_t x = cut_from(body); x > cuts.back()) cuts.push_back(x);
  return cuts;
}

std::size_t threads_for(std::size_t size) {
  if (size < kSplitFrom) return 1;
  return std::min(processors(), kMostThreads);
}

void TakeInLargePages(std::string_view in) {
  if (in.size() < kLargePagesFrom) return;
  const auto start = reinterpret_cast<std::uintptr_t>(in.data());
  const std::uintptr_t first = (start + kLargePage - 1) / kLargePage * kLargePage;
  const std::uintptr_t last = (start + in.size()) / kLargePage * kLargePage;
  if (last <= first) return;
  run_side_by_side((last - first) / kLargePage, threads_for(in.size()), [&](std::size_t k) {
    take_in_large_pages(reinterpret_cast<const char*>(first + k * kLargePage), kLargePage);
  });
}

std::size_t ConvertInParts(const CodeTables::Lookup& table, const FixIndex& fixes, std::string_view in,
                           BufferSink& sink, std::size_t threads) {
  if (threads < 2) return 0;
  char* const out = sink.next();
  const auto last_two = static_cast<std::uint16_t>(sink.before_last() << 8 | sink.last());
  const std::size_t room = sink.room();

  // Each part written where the parts before it end: true when every part
  // made what made says and ended at its cut.
  auto write = [&](const std::vector<std::size_t>& cuts, const std::vector<std::size_t>& made) {
    const std::size_t parts = cuts.size() - 1;
    std::vector<std::size_t> at(parts, 0);
    for (std::size_t k = 1; k < parts; ++k) at[k] = at[k - 1] + made[k - 1];
    if (at[parts - 1] > room) return false;  // the one-thread way reports it
    std::vector<FixIndex::Sweep> written(parts);
    // The parts fill the caller's buffer up to about here.
    advise_large_pages(out, at[parts - 1] + std::min(room - at[parts - 1], cuts[parts] - cuts[parts - 1]));
    run_side_by_side(parts, threads, [&](std::size_t k) {
      const std::size_t part_room = k + 1 < parts ? made[k] : room - at[k];
      fault_in_for_writing(out + at[k], std::min(part_room, cuts[k + 1] - cuts[k]));
      written[k] = fixes.write_part(table, in, cuts[k], cuts[k + 1], out + at[k], part_room);
    });
    std::size_t total = 0;
    for (std::size_t k = 0; k < parts; ++k) {
      if (written[k].pos != cuts[k + 1] || written[k].full) return false;
      if (k + 1 < parts && written[k].made != made[k]) return false;
      total += written[k].made;
    }
    sink.made(total, last_two_after(last_two, written));
    return true;
  };

  // A size query just before has counted the parts of this text.
  if (out) {
    const std::optional<PartSizes> known = remembered_parts(fixes, in);
    if (known && write(known->cuts, known->made)) return known->cuts.back();
  }

  const std::size_t wanted = std::min(threads * kPartsPerThread, in.size() / kSmallestPart);
  const std::vector<std::size_t> cuts = conversion_cuts(fixes, in, wanted);
  if (cuts.size() < 3) return 0;
  const std::size_t parts = cuts.size() - 1;

  // Into memory of the library's own with room to spare (a size query's,
  // kept for the call after it): each part written side by side where its
  // input lies plus some slack for each part before it, then moved down
  // behind the parts before it. Counting the parts first would cost more
  // than converting them.
  if (out && sink.scratch() && room >= cuts[parts] + parts * kSlack) {
    std::vector<FixIndex::Sweep> written(parts);
    auto place = [&](std::size_t k) { return out + cuts[k] + k * kSlack; };
    advise_large_pages(out, cuts[parts] + parts * kSlack);
    run_side_by_side(parts, threads, [&](std::size_t k) {
      fault_in_for_writing(place(k), cuts[k + 1] - cuts[k]);
      written[k] = fixes.write_part(table, in, cuts[k], cuts[k + 1], place(k), cuts[k + 1] - cuts[k] + kSlack);
    });
    bool whole = true;
    for (std::size_t k = 0; k < parts; ++k) whole = whole && written[k].pos == cuts[k + 1] && !written[k].full;
    if (whole) {
      std::size_t total = 0;
      for (std::size_t k = 0; k < parts; ++k) {
        // Never past its own place: the parts before it made at most their
        // input and slack.
        std::memmove(out + total, place(k), written[k].made);
        total += written[k].made;
      }
      sink.made(total, last_two_after(last_two, written));
      return cuts.back();
    }
  }
  const FixIndex::CountFilter filter = fixes.count_filter(table);
  // When writing, the last part's size is not needed: only where each part
  // begins in the buffer.
  const std::size_t to_count = out ? parts - 1 : parts;
  std::vector<FixIndex::Sweep> counted(to_count);
  run_side_by_side(to_count, threads, [&](std::size_t k) {
    counted[k] = fixes.count_part(table, filter, in, cuts[k], cuts[k + 1]);
  });
  PartSizes sizes{&fixes, in.data(), in.size(), cuts, {}};
  for (std::size_t k = 0; k < to_count; ++k) {
    if (counted[k].pos != cuts[k + 1]) return 0;
    sizes.made.push_back(counted[k].made);
  }
  if (out) return write(cuts, sizes.made) ? cuts.back() : 0;
  std::size_t total = 0;
  for (const std::size_t made : sizes.made) total += made;
  sink.made(total, last_two_after(last_two, counted));
  remember_parts(std::move(sizes));
  return cuts.back();
}

namespace {

// The part sizes a uniconvert size query found, for the call after it.
struct UniPartSizes {
  const char* data = nullptr;
  std::size_t size = 0;
  int incode = 0, outcode = 0, typeface = 0;
  bool bom = false;
  std::vector<std::size_t> cuts, made;
};

std::optional<UniPartSizes> remembered_uni;

// Cuts after line feeds, about parts parts; {0, n} when there are too few.
std::vector<std::size_t> line_cuts(std::string_view in, std::size_t parts) {
  std::vector<std::size_t> cuts{0};
  const std::size_t n = in.size();
  for (std::size_t k = 1; k < parts; ++k) {
    std::size_t x = std::max(n / parts * k, cuts.back() + 1);
    const std::size_t limit = std::min(n, x + kCutSearch);
    for (; x < limit; ++x)
      if (in[x - 1] == '\n' && in.substr(x, 3) != "\xEF\xBB\xBF") break;
    if (x < limit) cuts.push_back(x);
  }
  cuts.push_back(n);
  return cuts;
}

}  // namespace

bool UniConvertSplits(int incode, int outcode, int typeface) {
  // Byte codes only (a line feed is one byte), and not where UniConvert
  // copies the text or takes it to Big5 by the GB table.
  if (incode < 2) return false;
  if (incode == outcode && (incode == 4 || typeface == 2)) return false;
  return !(incode == 3 && outcode == 4);
}

bool UniConvertInParts(std::string_view in, int incode, int outcode, bool bom, int typeface, BufferSink& sink,
                       std::size_t threads) {
  const int forms = UniConvertForms(outcode, typeface);
  if (threads < 2 || !UniConvertSplits(incode, outcode, typeface)) return false;
  if (forms != 2) {
    const ConverterState& s = state();
    if (!(forms == 0 ? s.big5_side : s.gb_side).in_no_source('\n')) return false;
  }
  const UniPartSizes key{in.data(), in.size(), incode, outcode, typeface, bom, {}, {}};
  auto same = [&](const UniPartSizes& r) {
    return r.data == key.data && r.size == key.size && r.incode == key.incode && r.outcode == key.outcode &&
           r.typeface == key.typeface && r.bom == key.bom;
  };
  // One part converted into a sink of its own; false when it threw.
  auto convert = [&](const std::vector<std::size_t>& cuts, std::size_t k, BufferSink& part) {
    try {
      UniConvert(in.substr(cuts[k], cuts[k + 1] - cuts[k]), incode, outcode, bom && k == 0, typeface, part);
      return true;
    } catch (...) {
      return false;
    }
  };
  // The last two bytes made by the parts in turn.
  auto last_two = [](const std::vector<BufferSink>& parts) {
    std::uint16_t two = 0;
    for (const BufferSink& p : parts) {
      if (p.total() >= 2) two = static_cast<std::uint16_t>(p.before_last() << 8 | p.last());
      else if (p.total() == 1) two = static_cast<std::uint16_t>(two << 8 | p.last());
    }
    return two;
  };

  std::vector<std::size_t> cuts, made;
  {
    const std::lock_guard lock(remembered_mutex);
    if (remembered_uni && same(*remembered_uni)) {
      cuts = remembered_uni->cuts;
      made = remembered_uni->made;
    }
  }
  char* const out = sink.next();
  if (!out || cuts.empty()) {
    cuts = line_cuts(in, std::min(threads * kPartsPerThread, in.size() / kSmallestPart));
    if (cuts.size() < 3) return false;
    std::vector<BufferSink> counted(cuts.size() - 1, BufferSink(nullptr, 0));
    std::vector<char> ok(counted.size(), 0);
    run_side_by_side(counted.size(), threads, [&](std::size_t k) { ok[k] = convert(cuts, k, counted[k]); });
    if (std::find(ok.begin(), ok.end(), 0) != ok.end()) return false;
    made.clear();
    std::size_t total = 0;
    for (const BufferSink& c : counted) {
      made.push_back(c.total());
      total += c.total();
    }
    {
      const std::lock_guard lock(remembered_mutex);
      remembered_uni = UniPartSizes{key.data, key.size, incode, outcode, typeface, bom, cuts, made};
    }
    if (!out) {
      sink.made(total, last_two(counted));
      return true;
    }
  }

  // Each part written where the parts before it end, and checked to make
  // what it made when counted.
  const std::size_t parts = cuts.size() - 1, room = sink.room();
  std::vector<std::size_t> at(parts, 0);
  for (std::size_t k = 1; k < parts; ++k) at[k] = at[k - 1] + made[k - 1];
  if (at[parts - 1] + made[parts - 1] > room) return false;  // the one-thread way reports it
  // The parts fill the caller's buffer: in large pages, not a fault for
  // every 4 KB.
  advise_large_pages(out, at[parts - 1] + made[parts - 1]);
  std::vector<BufferSink> written;
  written.reserve(parts);
  for (std::size_t k = 0; k < parts; ++k) written.emplace_back(out + at[k], made[k]);
  std::vector<char> ok(parts, 0);
  run_side_by_side(parts, threads, [&](std::size_t k) { ok[k] = convert(cuts, k, written[k]); });
  std::size_t total = 0;
  for (std::size_t k = 0; k < parts; ++k) {
    if (!ok[k] || written[k].overflowed() || written[k].total() != made[k]) return false;
    total += made[k];
  }
  sink.made(total, last_two(written));
  return true;
}

}  // namespace tranzel
