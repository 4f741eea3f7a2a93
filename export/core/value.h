#pragma once
// One field value as a back end hands it over, tagged with the variant type
// code the exporter formats by (the codes of the OLE variant types, so the
// texts stay the same whatever engine delivered the value).
#include <cstdint>
#include <string>
#include <string_view>

namespace dabrix {

enum VariantCode : int {
  kVtEmpty = 0,
  kVtNull = 1,
  kVtInt16 = 2,
  kVtInt32 = 3,
  kVtSingle = 4,
  kVtDouble = 5,
  kVtCurrency = 6,
  kVtDate = 7,
  kVtString = 8,
  kVtBool = 11,
  kVtByte = 17,
  kVtInt64 = 20,
  kVtByteArray = 8209,
};

// A calendar date and a time of day; a date-only value has no time, a
// time-only value (hour, minute, second with no date) has year 0.
struct DateValue {
  int year = 0, month = 0, day = 0;
  int hour = 0, minute = 0, second = 0;
};

struct FieldValue {
  int code = kVtNull;
  std::int64_t integer = 0;  // Int16, Int32, Int64, Bool, Byte; Currency in 1/10000
  double real = 0;           // Single, Double
  DateValue date;            // Date
  std::string text;          // String (UTF-8)

  void set_null() { code = kVtNull; }
};

// Appends the text of a value, as the export and the row view show it.
void append_formatted(std::string& out, const FieldValue& value);
std::string format_value(const FieldValue& value);

// The text of a currency amount held in 1/10000 units: no grouping, the
// decimals without trailing zeros ("3.5", "-12", "0.0001").
std::string format_currency(std::int64_t ten_thousandths);
// Parses a decimal text ("-12.3400") into 1/10000 units; false when it is
// not a plain decimal number or does not fit.
bool parse_currency(std::string_view text, std::int64_t& ten_thousandths);
// "2024/3/5", "2024/3/5 14:05:09" or, for a time alone, "14:05:09".
std::string format_date(const DateValue& date);

}  // namespace dabrix
