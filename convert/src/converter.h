#pragma once
// The library-wide state of Tranzel and the work behind its exports.
#include "convert/src/code_tables.h"
#include "convert/src/fix_index.h"

#include <cstdint>
#include <functional>
#include <shared_mutex>
#include <string>
#include <string_view>

namespace tranzel {

constexpr const char* kIniFile = "tranzel.ini";
constexpr const char* kStfixList = "STfix.dat";

struct ConverterState {
  CodeTables tables;
  FixIndex big5_side{Side::Big5};
  FixIndex gb_side{Side::Gb};
  bool tables_loaded = false;
  bool initialised = false;             // both sides
  bool big5_ready = false, gb_ready = false;
  unsigned generation = 1;        // raised whenever tables or an index change
  // SideFilesStamp of each side (Big5, GB) when its index was last made.
  std::uint64_t files_seen[2] = {0, 0};
};

ConverterState& state();
// Back to the state right after loading the library (for tests).
void reset_state();

// Conversions may run on several threads at once: each holds this shared
// while it reads the state; whatever changes the state (the lazy
// initialisation, an index rebuilt) holds it alone. The functions below
// take no lock themselves: the exports do.
std::shared_mutex& state_mutex();

void LoadCodeTables();
// Lazy initialisation of the first conversion: the tables and both sides'
// fix indexes, or the tables and the one side a GB/Big5 conversion uses.
// These two take the state's lock alone when there is something to do.
void InitConverter();
void InitSide(Side side);
// The code tables alone, for a conversion that uses no fix list.
void InitTables();
// Before a conversion: a side whose fix list or index changed on disk
// since it was made (another program's fix-list dialog saved, or the list
// was edited) takes it again. A few stats when nothing changed.
void RefreshChangedSides();

bool B5IndexIsStale();
bool GBIndexIsStale();
void BuildB5FixIndex(bool force);
void BuildGBFixIndex(bool force);

// Table pass, then the fix pass of the same direction, over the buffer.
void ConvertStream(std::string& buffer, Direction d);

// uniconvert's work; codes and typeface already checked.
void UniConvertStream(std::string& buffer, int incode, int outcode, bool bom, int typeface);

// Character forms of a Unicode text: typeface 0 traditional, 1 simplified.
std::u32string ConvertGlyphs(std::u32string_view text, int typeface);

class BufferSink;

// The two-call size protocol shared by the converters. convert writes the
// result of the input into a sink; deliver terminates it (a zero byte, or a
// zero unit when wide), answers a size query, converts into out, or
// reports a buffer that is too small without writing into it. key names
// the conversion, so that the size a query found serves the call after it.
// With keep, a query of a long text keeps its result for the call after
// it (see KeptResult), which then copies it instead of converting again.
int deliver(std::string_view input, int key, bool wide, char* out, int out_size, const char* too_small,
            const std::function<void(BufferSink&)>& convert, bool keep = false);

}  // namespace tranzel
