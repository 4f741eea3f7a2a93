/*
 * Gives a test its own temporary install folder and runs the library in it. SetUp() makes the
 * folder and points the library at it; build() writes word sources, has the library turn them into
 * dictionaries, adds a corpus and starts the library; TearDown() stops it and deletes the folder.
 * check() needs a started library: its callback copies the reports into one process-wide list,
 * which check() clears first and then converts to Report values.
 */
#include "fixture.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <future>
#include <sstream>

#include "checker/src/char_index.h"
#include "checker/src/corpus.h"
#include "platform/codec.h"

namespace orthel_test {

std::string B5(const std::string& utf8) { return platform::utf8_to_big5(utf8); }

std::uint16_t code(const std::string& utf8_char) {
  std::string b = B5(utf8_char);
  // A plain char may be signed, so both bytes become unsigned before they are joined: A4 E5 gives
  // 0xA4E5. The character must convert to two bytes.
  return static_cast<std::uint16_t>(static_cast<std::uint8_t>(b[0]) << 8 | static_cast<std::uint8_t>(b[1]));
}

std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

void write_file(const fs::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
}

namespace {
std::vector<TokenReport> g_raw;
}

std::vector<TokenReport>& raw_reports() { return g_raw; }
void collect(TokenReport* r) { g_raw.push_back(*r); }

bool ends_without_a_writer(const fs::path& fifo, const std::function<void(const char*)>& call) {
  if (::mkfifo(fifo.c_str(), 0600) != 0) {
    ADD_FAILURE() << "cannot make " << fifo;
    return false;
  }
  const std::string path = fifo.string();
  auto done = std::async(std::launch::async, [&] { call(path.c_str()); });
  if (done.wait_for(std::chrono::seconds(5)) == std::future_status::ready) return true;
  // Waiting in the open or a read: a writer that closes at once ends both.
  const int fd = ::open(path.c_str(), O_WRONLY | O_NONBLOCK);
  // Opening a FIFO for writing with O_NONBLOCK fails when nobody reads it, so fd may be -1 here.
  if (fd >= 0) ::close(fd);
  done.get();
  return false;
}

std::vector<Report> check(const std::string& big5, int all) {
  g_raw.clear();
  EXPECT_EQ(CheckBIG5Text(big5.c_str(), static_cast<int>(big5.size()), collect, all), 1);
  std::vector<Report> out;
  for (const TokenReport& r : g_raw) {
    std::string text;
    // In wide mode offsets count UTF-16 units, so this slice would cover other bytes: in 天地abc
    // unit 2 is the a, but byte 2 starts 地. Such tests read raw_reports(). A range past the end
    // leaves text empty.
    if (r.offset >= 0 && static_cast<std::size_t>(r.offset) + r.length <= big5.size())
      text = big5.substr(static_cast<std::size_t>(r.offset), r.length);
    out.push_back({text, r.offset, r.length, r.flags});
  }
  return out;
}

std::vector<std::string> flagged_texts(const std::vector<Report>& reports) {
  std::vector<std::string> out;
  for (const Report& r : reports)
    if (r.flagged()) out.push_back(r.text);
  return out;
}

void Dictionary::SetUp() {
  std::string pattern = (fs::temp_directory_path() / "orthel-test-XXXXXX").string();
  ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
  folder_ = pattern;
  ExitBIG5Check();
  SetWCharMode(0);
  SetNoEnglishCheck(0);
  ASSERT_GT(SetZephlintPath(folder_.c_str()), 0) << "scratch folder name too long";
}

void Dictionary::TearDown() {
  FinishBIG5Check();
  ExitBIG5Check();
  std::error_code ec;
  fs::remove_all(folder_, ec);
}

void Dictionary::write_corpus(const CorpusSpec& spec) {
  // Supplies the corpus files that are not replaced below, among them the column order the rows
  // rely on.
  ASSERT_EQ(orthel::write_empty_corpus(), 0);
  constexpr int kN = 5406;
  auto index = [](std::uint16_t c) { return orthel::level1_index(c >> 8, c & 0xFF); };
  // Identity column order (corpus.row as written above): each row is
  // compressed on its own.
  std::string dct, idx;
  std::vector<std::uint8_t> row(kN);
  for (int a = 0; a < kN; ++a) {
    std::fill(row.begin(), row.end(), 0);
    for (auto& [pair, score] : spec.scores)
      if (index(pair.first) == a) row[index(pair.second)] = static_cast<std::uint8_t>(score);
    // Where this row starts in corpus.dct, taken before the row is appended and stored low byte
    // first: 0x1234 becomes 34 12 00 00.
    std::uint32_t off = static_cast<std::uint32_t>(dct.size());
    for (int i = 0; i < 4; ++i) idx.push_back(static_cast<char>((off >> (8 * i)) & 0xFF));
    auto code = orthel::compress_row(row.data(), row.size());
    dct.append(code.begin(), code.end());
  }
  write_file(file("corpus.dct"), dct);
  write_file(file("corpus.idx"), idx);
  std::string freq(kN * 2, '\0');
  for (auto& [c, f] : spec.freq) {
    freq[2 * index(c)] = static_cast<char>(f);
    freq[2 * index(c) + 1] = static_cast<char>(f);
  }
  write_file(file("wordfreq.dct"), freq);
}

void Dictionary::build(const CorpusSpec& corpus) {
  // Sorts a copy, so the member lists keep their order. Phrases arrive here as Big5, and sorting
  // brings those with the same first character together; CreatePhraseDB() refuses a group that is
  // split.
  auto lines = [](std::vector<std::string> words) {
    std::sort(words.begin(), words.end());
    std::string s;
    for (auto& w : words) s += w + "\r\n";
    return s;
  };
  write_file(file("english.com"), lines(english_common_));
  write_file(file("english.odb"), lines(english_other_));
  std::vector<std::string> big5;
  for (auto& p : phrases_) big5.push_back(B5(p));
  write_file(file("phrase.db"), lines(big5));
  std::string sugest;
  for (auto& c : corrections_) sugest += B5(c) + "\r\n";
  write_file(file("SUGEST.DIC"), sugest);
  ASSERT_EQ(CreateEnglishDB(), 1) << GetBIG5CheckError();
  ASSERT_EQ(CreatePhraseDB(), 1) << GetBIG5CheckError();
  write_corpus(corpus);
  ASSERT_EQ(InitBIG5Check(), 1) << GetBIG5CheckError();
}

}  // namespace orthel_test
