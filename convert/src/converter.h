#pragma once
// The library-wide state of Tranzel and the work behind its exports.
#include "convert/src/code_tables.h"
#include "convert/src/fix_index.h"

#include <functional>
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
  // Callers convert each text twice (size query, then into their buffer):
  // the size the query found for this input, so that the second call can
  // refuse a buffer that is too small before writing into it.
  struct LastSize {
    int key = -1;                 // which conversion (direction and codes)
    unsigned generation = 0;      // of the tables and indexes it used
    const char* input = nullptr;  // the caller's input and its length
    std::size_t length = 0;
    std::size_t size = 0;         // the result's, terminator included
  } last;
  unsigned generation = 1;        // raised whenever tables or an index change
};

ConverterState& state();
// Back to the state right after loading the library (for tests).
void reset_state();

void LoadCodeTables();
// Lazy initialisation of the first conversion: the tables and both sides'
// fix indexes, or the tables and the one side a GB/Big5 conversion uses.
void InitConverter();
void InitSide(Side side);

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
