#pragma once
// A small install folder of our own making and helpers to run checks.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "checker/orthel.h"

namespace orthel_test {

namespace fs = std::filesystem;

// Big5 bytes of a UTF-8 text.
std::string B5(const std::string& utf8);
// The Big5 code of one character given in UTF-8.
std::uint16_t code(const std::string& utf8_char);

std::string read_file(const fs::path& path);
void write_file(const fs::path& path, const std::string& bytes);

// Makes a FIFO that nobody writes to and runs call with its path; false
// when the call still waited on it after a few seconds (the FIFO is then
// given a writer that ends at once, so that the call returns).
bool ends_without_a_writer(const fs::path& fifo, const std::function<void(const char*)>& call);

struct Report {
  std::string text;  // the bytes the report covers
  std::int32_t offset;
  std::uint16_t length;
  std::uint16_t flags;
  int kind() const { return (flags >> 4) & 0xF; }
  bool flagged() const { return flags & ORTHEL_FLAGGED; }
};

// Runs CheckBIG5Text and collects the reports (text taken from the input).
std::vector<Report> check(const std::string& big5, int all = 1);
// The flagged reports only.
std::vector<std::string> flagged_texts(const std::vector<Report>& reports);
// The reports of the last check, for callbacks that do more than collect.
std::vector<TokenReport>& raw_reports();
void collect(TokenReport* r);

// Pair scores and frequencies (Big5 codes) of a corpus written directly.
struct CorpusSpec {
  std::map<std::pair<std::uint16_t, std::uint16_t>, int> scores;
  std::map<std::uint16_t, int> freq;  // both bytes of wordfreq.dct
};

// A scratch install folder with small dictionaries built by the library's
// own builders: a few English words, a few phrases, a few corrections and a
// corpus without pairs unless given.
class Dictionary : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Writes the sources, builds them and starts the library.
  void build(const CorpusSpec& corpus = {});
  void write_corpus(const CorpusSpec& corpus);
  fs::path file(const std::string& name) const { return folder_ / name; }

  std::vector<std::string> english_common_ = {"a", "an", "is", "of", "the"};
  std::vector<std::string> english_other_ = {"city", "hope", "make", "run", "stop", "test", "text", "wolf"};
  // UTF-8; converted to Big5 for phrase.db.
  std::vector<std::string> phrases_ = {"中文", "中文字", "高興", "千萬", "好不好", "今天", "天氣"};
  std::vector<std::string> corrections_ = {"按步就班,按部就班", "迫不急待,迫不及待", "一股作氣,一鼓作氣"};
  fs::path folder_;
};

}  // namespace orthel_test
