#pragma once
// GB and Big5 converted character by character and nothing else: the code
// tables alone, without the fix lists (word forms, regional terms). What
// an editor uses to read and write a GB file, so that the text comes back
// as it was and typed characters are written as they were typed.
#include <string>
#include <string_view>

#include "convert/src/code_tables.h"

namespace tranzel {

// GB to Big5: a GB character that is one of its own traditional forms (台
// among 臺 檯 颱 台, 干, 后, 里) stays itself; any other takes the table's
// Big5 form (这 -> 這, 体 -> 體).
// Big5 to GB: each character takes the table's GB form (資 -> 资, 臺 ->
// 台). Everything else is as the table pass does it: bytes below 0x81
// stay, a character without a counterpart becomes the white square, a
// lead byte before a byte that cannot follow it "?", and a lone lead byte
// at the end is dropped. Appends to out, one byte for each byte of in.
void CharacterPass(const CodeTables& tables, std::string_view in, Direction d, std::string& out);

}  // namespace tranzel
