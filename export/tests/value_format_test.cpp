/*
 * Checks how single values and whole record lines turn into text, and what an export leaves on
 * disk when its source fails midway. Small builders each set a type code and the one member that
 * goes with it, and tables of such values are run through the formatter, the currency parser and
 * the line writer. The last part drives a full export from a fake recordset, so the error path
 * runs without a database.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "export/core/record_export.h"
#include "export/core/value.h"

namespace dabrix {
namespace {

FieldValue integer(int code, std::int64_t n) {
  FieldValue v;
  v.code = code;
  v.integer = n;
  return v;
}
FieldValue real(int code, double d) {
  FieldValue v;
  v.code = code;
  v.real = d;
  return v;
}
FieldValue text(std::string s) {
  FieldValue v;
  v.code = kVtString;
  v.text = std::move(s);
  return v;
}
FieldValue date(DateValue d) {
  FieldValue v;
  v.code = kVtDate;
  v.date = d;
  return v;
}

TEST(ValueFormat, EachVariantType) {
  // Currency integers count ten-thousandths, so 35000 is 3.5 and -1 is -0.0001, with trailing
  // zeros dropped. Reals get two decimals, right-aligned in ten characters; a longer number such
  // as 123456789012.00 widens the field instead of being cut.
  const std::pair<FieldValue, std::string> cases[] = {
      {FieldValue{}, "----"},
      {integer(kVtInt16, -32768), "-32768"},
      {integer(kVtInt32, 2147483647), "2147483647"},
      {integer(kVtInt64, 5000000000), "5000000000"},
      {real(kVtSingle, 3.5), "      3.50"},
      {real(kVtDouble, -0.005), "     -0.01"},
      {real(kVtDouble, 2.675), "      2.67"},  // binary 2.67499...
      {real(kVtDouble, 123456789012.0), "123456789012.00"},
      {integer(kVtCurrency, 35000), "3.5"},
      {integer(kVtCurrency, -1), "-0.0001"},
      {integer(kVtCurrency, 120000), "12"},
      {date({2024, 3, 5}), "2024/3/5"},
      {date({2024, 12, 31, 14, 5, 9}), "2024/12/31 14:05:09"},
      {date({0, 0, 0, 8, 0, 1}), "8:00:01"},
      {text("a\tb"), "a\tb"},
      {integer(kVtBool, -1), "TRUE"},
      {integer(kVtBool, 0), "FALSE"},
      // An unknown type is named and stays on its line.
      {integer(kVtByte, 7), "Unk type 17"},
      {integer(kVtByteArray, 0), "Unk type 8209"},
      {integer(kVtEmpty, 0), "Unk type 0"},
  };
  for (const auto& [value, expected] : cases) EXPECT_EQ(format_value(value), expected) << "code " << value.code;
}

TEST(ValueFormat, HugeDoubleIsWrittenWhole) {
  const std::string s = format_value(real(kVtDouble, 1e300));
  // 1e300 has 301 digits before the point; the other 3 characters are ".00".
  EXPECT_EQ(s.size(), 301u + 3u);
  EXPECT_EQ(s.substr(s.size() - 3), ".00");
}

TEST(ValueFormat, ParsesDecimalTextAsCurrency) {
  // Results are in ten-thousandths. A fifth decimal is cut, not rounded: 1.23456 gives 12345, not
  // 12346.
  const std::pair<const char*, std::int64_t> good[] = {
      {"12.3400", 123400}, {"-0.5", -5000}, {"7", 70000}, {".25", 2500}, {"1.23456", 12345}, {" 3 ", 30000}};
  for (const auto& [t, expected] : good) {
    std::int64_t v = 0;
    EXPECT_TRUE(parse_currency(t, v)) << t;
    EXPECT_EQ(v, expected) << t;
  }
  // The last text has 20 digits, too many for 64 bits even before scaling by 10000.
  for (const char* bad : {"", "-", "1e5", "12a", "99999999999999999999"}) {
    std::int64_t v = 0;
    EXPECT_FALSE(parse_currency(bad, v)) << bad;
  }
}

TEST(RecordLine, QuotesWhatWouldBreakTheLine) {
  struct Row {
    char separator;
    std::vector<FieldValue> values;
    std::string line;
  };
  // A field is quoted for the separator in use, a quote or a line break, even a lone LF; inner
  // quotes are doubled.
  const Row rows[] = {
      {',', {text("Apple"), real(kVtDouble, 3.5)}, "Apple,      3.50\r\n"},
      {',', {text("a,b"), text("say \"hi\"")}, "\"a,b\",\"say \"\"hi\"\"\"\r\n"},
      {',', {text("two\r\nlines"), text("lf\nonly")}, "\"two\r\nlines\",\"lf\nonly\"\r\n"},
      // TAB mode quotes a TAB, not a comma.
      {'\t', {text("a,b"), text("c\td")}, "a,b\t\"c\td\"\r\n"},
      {'\t', {FieldValue{}, integer(kVtBool, 1), text("")}, "----\tTRUE\t\r\n"},
  };
  for (const auto& r : rows) {
    std::string out;
    FormatRecordLine(out, r.values, r.separator);
    EXPECT_EQ(out, r.line);
  }
}

}  // namespace
}  // namespace dabrix

namespace dabrix {
namespace {

// A recordset that fails after handing out some records.
class FailingRecordset : public Recordset {
 public:
  explicit FailingRecordset(int good) : good_(good) {}
  const std::vector<FieldInfo>& fields() const override { return fields_; }
  bool fetch(std::vector<FieldValue>& values, std::optional<EngineError>& error) override {
    // With good = 3, calls one to three return a row and the fourth fails. The count then stays
    // below zero, so later calls fail too.
    if (good_-- > 0) {
      values.assign(1, FieldValue{});
      values[0].code = kVtString;
      values[0].text = "row";
      return true;
    }
    error = EngineError{3197, "test", "the record changed under the reader"};
    return false;
  }

 private:
  int good_;
  std::vector<FieldInfo> fields_{{"Name", 10}};
};

TEST(RecordExport, EngineErrorWritesNothingAndKeepsTheOldFile) {
  const auto path = std::filesystem::temp_directory_path() / "dabrix_failing_export.txt";
  // A file left by an earlier run would make the check that nothing was written fail.
  std::filesystem::remove(path);
  FailingRecordset fresh(3);
  ExportResult r = ExportRecords(fresh, path.string(), {true, true});
  EXPECT_FALSE(r.written);
  ASSERT_TRUE(r.engine_error);
  EXPECT_EQ(r.engine_error->code, 3197);
  EXPECT_FALSE(std::filesystem::exists(path));

  { std::ofstream(path) << "old"; }
  // A new recordset is needed because the first has used up its rows. One good row puts the
  // failure after reading has begun.
  FailingRecordset again(1);
  EXPECT_FALSE(ExportRecords(again, path.string(), {}).written);
  std::ifstream in(path);
  std::string kept((std::istreambuf_iterator<char>(in)), {});
  EXPECT_EQ(kept, "old");
}

}  // namespace
}  // namespace dabrix
