#pragma once
// A long text converted in parts side by side on several threads. The text
// is cut after a byte that is never the second byte of a character and
// that no fix source holds (a line feed, say), and each part checks that it
// ends right at the next cut: a part that does converts as it would in the
// whole text, so the result is byte for byte the one-thread result.
#include "convert/src/code_tables.h"
#include "convert/src/fix_index.h"

#include <cstddef>
#include <string_view>
#include <vector>

namespace tranzel {

class BufferSink;

// The cuts for about parts parts: 0, then rising places to cut, the last
// of them near the end of the text (the rest goes the one-thread way). Fewer where the text has too few places to
// cut; just {0} when it has none.
std::vector<std::size_t> conversion_cuts(const FixIndex& fixes, std::string_view in, std::size_t parts);

// How many threads a text of size bytes is converted on, here: 1 for
// short texts or a single processor.
std::size_t threads_for(std::size_t size);

// A long text's small pages moved into large ones before it is read
// (take_in_large_pages), the stretches side by side on as many threads as
// the text is converted on; a short text's left as they are.
void TakeInLargePages(std::string_view in);

// Converts in up to the last cut into the sink (or counts it when the sink
// has no buffer), in parts on up to threads threads, and returns that cut;
// 0 with fewer than two threads, too few places to cut, or a part that
// needs the general way (the sink is then as it was, but for its room past
// what was made when it allows scratch, and the caller converts the whole
// text itself).
std::size_t ConvertInParts(const CodeTables::Lookup& table, const FixIndex& fixes, std::string_view in,
                           BufferSink& sink, std::size_t threads);

// uniconvert of a long UTF-8, GB or Big5 text in parts side by side, cut
// after line feeds (a line feed is a whole character in each, never the
// second byte of one, every code page keeps it, and no fix source of the
// side used holds it, so each part converts as it would in the whole text;
// a part never begins with what would be taken for a byte-order mark).
// Writes into the sink (or counts when it has no buffer) and returns true;
// false, the sink as it was, when the text is not converted this way (the
// caller converts it whole).
bool UniConvertInParts(std::string_view in, int incode, int outcode, bool bom, int typeface, BufferSink& sink,
                       std::size_t threads);
// Whether UniConvertInParts takes texts of these codes (given threads).
bool UniConvertSplits(int incode, int outcode, int typeface);

}  // namespace tranzel
