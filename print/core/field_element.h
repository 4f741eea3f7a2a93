#pragma once
// Field elements: the date, the time, the page number and the document's
// name, made once when the line is built and laid out as text runs; page
// numbers in Arabic, full-width and three Chinese numeral styles.
#include <ctime>
#include <optional>
#include <string>
#include <string_view>

#include "page_model.h"

namespace prentis {

// Numeral texts are Big5. Each takes a text of decimal digits.
std::string chinese_digits(std::string_view digits, int string_id);
std::string chinese_capital_numerals(std::string_view digits);
std::string chinese_numerals_with_units(std::string_view digits);

// The page number in a style (0 Arabic, 1 full-width, 2 digit by digit,
// 3 capital numerals with units, 4 ordinary numerals with units); none when
// the result would be longer than 80 bytes.
std::optional<std::string> format_page_number(std::string_view decimal, int style);

// Date and time pictures in the system's picture letters (d dd ddd dddd,
// M MM MMM MMMM, y yy yyyy; h hh H HH m mm s ss t tt; 'quoted' text);
// other bytes, Big5 characters included, are copied. Big5 results.
std::string format_date_picture(const std::tm& when, std::string_view picture);
std::string format_time_picture(const std::tm& when, std::string_view picture);
// The Traditional-Chinese long and short dates and the time without seconds.
std::string long_date_text(const std::tm& when);
std::string short_date_text(const std::tm& when);
std::string default_time_text(const std::tm& when);

// The text of one field group (its text begins with F) for the document.
std::string field_text(std::string_view group, CPrentisDoc& doc);

// Replaces the clock fields read (tests); null puts the system clock back.
void set_field_clock(std::time_t (*clock)());

}  // namespace prentis
