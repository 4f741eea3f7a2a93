#pragma once
// Hex text both ways, and the answers of the main window's input boxes.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace octrune {

// Non-hex characters are skipped; each pair of digits gives a byte, the
// first digit being the high nibble (the low one with swap); an odd last
// digit is dropped.
std::string HexToBytes(std::string_view text, bool swap);
// Two upper-case digits per byte, high nibble first (low first with swap).
std::string BytesToHex(std::string_view bytes, bool swap);

// What a find answer asks for: "t.." text, "T.." text ignoring case, else
// hex digits (others dropped, a "0" put in front of an odd count).
struct FindRequest {
  std::string bytes;
  bool text = false;
  bool ignore_case = false;
  // The hex answer had an odd number of digits, so a 0 was put in front.
  bool padded = false;
};
// Empty when nothing is left to search for.
std::optional<FindRequest> ParseFindAnswer(std::string_view answer);

// A go-to answer: decimal, or hex after "0x" or "$" (either case). -1 when
// the text is no number (or does not fit 64 bits).
std::int64_t ParseGotoAnswer(std::string_view answer);

}  // namespace octrune
