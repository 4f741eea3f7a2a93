#pragma once
// The library-wide state of Tranzel and the work behind its exports.
#include "convert/src/code_tables.h"
#include "convert/src/fix_index.h"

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
  bool initialised = false;
  // Kept between conversions so that converting large texts over and over
  // does not fetch fresh memory each time.
  std::string scratch;  // the table pass writes here
  std::string fixed;    // the fix pass writes here; then swapped with the input
  std::string buffer;   // the exports' copy of the input
  // Callers convert each text twice (size query, then the copy): the second
  // call takes the result of the first when nothing changed in between.
  struct LastResult {
    int key = -1;                 // which conversion (direction and codes)
    unsigned generation = 0;      // of the tables and indexes it used
    std::string input, result;
  } last;
  unsigned generation = 1;        // raised whenever tables or an index change
};

ConverterState& state();
// Back to the state right after loading the library (for tests).
void reset_state();

void LoadCodeTables();
// Lazy initialisation of the first conversion.
void InitConverter();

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

// The two-call size protocol shared by the converters: terminates the
// result, then answers a size query, copies into out, or reports a buffer
// that is too small. wide: the result is UTF-16.
int deliver(std::string& result, bool wide, char* out, int out_size, const char* too_small);

}  // namespace tranzel
