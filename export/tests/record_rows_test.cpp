// Reading records by position from forward-only recordsets: blocks across
// boundaries, going back, deleted records and engine failures.
#include <gtest/gtest.h>

#include "export/core/record_rows.h"

namespace dabrix {
namespace {

// Records 0 .. count - 1 with the fields N (the index) and Name; the
// engine reports a deleted record at `deleted` and fails at `fails`.
class FakeRecordset : public Recordset {
 public:
  FakeRecordset(int count, int deleted, int fails) : count_(count), deleted_(deleted), fails_(fails) {}
  const std::vector<FieldInfo>& fields() const override { return fields_; }
  bool fetch(std::vector<FieldValue>& values, std::optional<EngineError>& error) override {
    const int i = next_++;
    if (i == fails_) {
      error = EngineError{3021, "fake", "no current record"};
      return false;
    }
    if (i == deleted_) {
      error = EngineError{kRecordDeleted, "fake", "deleted"};
      return false;
    }
    if (i >= count_) return false;
    values.assign(2, FieldValue{});
    values[0].code = kVtInt32;
    values[0].integer = i;
    values[1].code = kVtString;
    values[1].text = "名" + std::to_string(i);
    return true;
  }

 private:
  std::vector<FieldInfo> fields_{{"N", 4}, {"Name", 10}};
  int count_, deleted_, fails_, next_ = 0;
};

struct Source {
  int count = 0, deleted = -1, fails = -1;
  int opens = 0;
  RecordRows::Opener opener() {
    return [this](EngineError&) {
      ++opens;
      return std::make_unique<FakeRecordset>(count, deleted, fails);
    };
  }
};

TEST(RecordRows, ReadsAnyRecordForwardAndBack) {
  Source source{100};
  RecordRows rows(source.opener(), 4, 3);
  const int order[] = {0, 3, 4, 57, 58, 2, 99, 98, 0, 61};
  for (int i : order) {
    const RecordRow row = rows.Read(i);
    ASSERT_EQ(row.status, RecordRow::kRecord) << i;
    EXPECT_EQ(row.texts, (std::vector<std::string>{std::to_string(i), "名" + std::to_string(i)})) << i;
  }
  EXPECT_EQ(rows.Read(100).status, RecordRow::kPastEnd);
  EXPECT_EQ(rows.Read(-1).status, RecordRow::kPastEnd);
}

TEST(RecordRows, WalkingBackwardsDoesNotReopenForEveryBlock) {
  Source source{200};
  RecordRows rows(source.opener(), 4, 16);
  for (int i = 199; i >= 0; --i) ASSERT_EQ(rows.Read(i).texts.at(0), std::to_string(i));
  // Each reopening keeps the blocks behind the wanted one: 50 blocks of 4
  // need a handful of passes, not one per block.
  EXPECT_LE(source.opens, 8);
}

// One record whose text is a megabyte of Chinese characters, beside a
// short one.
class LongTextRecordset : public Recordset {
 public:
  const std::vector<FieldInfo>& fields() const override { return fields_; }
  bool fetch(std::vector<FieldValue>& values, std::optional<EngineError>&) override {
    if (done_) return false;
    done_ = true;
    values.assign(2, FieldValue{});
    values[0].code = kVtString;
    values[0].text = text();
    values[1].code = kVtString;
    values[1].text = "短";
    return true;
  }
  static std::string text() {
    std::string t;
    for (int i = 0; i < (1 << 20) / 3; ++i) t += "名";
    return t;
  }

 private:
  std::vector<FieldInfo> fields_{{"Body", 0}, {"Note", 10}};
  bool done_ = false;
};

// The rows keep the start of a long value, whole characters only, so a
// table of such values does not hold them all in memory.
TEST(RecordRows, KeepOnlyTheStartOfALongValue) {
  RecordRows rows([](EngineError&) { return std::make_unique<LongTextRecordset>(); });
  const RecordRow row = rows.Read(0);
  ASSERT_EQ(row.status, RecordRow::kRecord);
  ASSERT_EQ(row.texts.size(), 2u);
  EXPECT_EQ(row.texts[0].size(), kKeptTextBytes / 3 * 3);
  EXPECT_EQ(row.texts[0], LongTextRecordset::text().substr(0, row.texts[0].size()));
  EXPECT_EQ(row.texts[1], "短");
}

TEST(RecordRows, DeletedRecordsAndFailures) {
  Source deleted{10, 3};
  RecordRows with_deleted(deleted.opener(), 4, 3);
  EXPECT_EQ(with_deleted.Read(3).status, RecordRow::kDeleted);
  // The records around it stay where they are.
  EXPECT_EQ(with_deleted.Read(4).texts.at(0), "4");
  EXPECT_EQ(with_deleted.Read(2).texts.at(0), "2");

  Source failing{10, -1, 6};
  RecordRows with_failure(failing.opener(), 4, 3);
  EXPECT_EQ(with_failure.Read(5).texts.at(0), "5");
  const RecordRow row = with_failure.Read(7);
  EXPECT_EQ(row.status, RecordRow::kFailed);
  EXPECT_EQ(row.readable_records, 6);
  EXPECT_EQ(with_failure.Read(0).texts.at(0), "0");

  // A query that cannot be opened again reads nothing.
  RecordRows unopenable([](EngineError&) { return std::unique_ptr<Recordset>(); });
  EXPECT_NE(unopenable.Read(0).status, RecordRow::kRecord);
}

}  // namespace
}  // namespace dabrix
