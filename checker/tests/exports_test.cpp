/*
 * Tests the library through its exported functions, first by name in the shared object and then by
 * direct calls. The Exports tests work in the fixture's folder, where build makes the
 * dictionaries; several then damage or remove files and check the return value together with
 * GetBIG5CheckError. Library state is global, so the order of calls counts: once started,
 * InitBIG5Check loads nothing, and ExitBIG5Check has to come first for the files to be read again.
 */
#include <dlfcn.h>

#include <cstdlib>

#include "fixture.h"
#include "platform/registry.h"

namespace orthel_test {
namespace {

TEST(SharedLibrary, ExportsEveryEntryPointByName) {
  // RTLD_NOW resolves the library's undefined symbols at once, so a missing one fails the load
  // here and not at some later call.
  void* lib = dlopen(ORTHEL_SO, RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(lib, nullptr) << dlerror();
  const char* names[] = {
      "InitBIG5Check",     "ExitBIG5Check",     "SetZephlintPath",   "GetZephlintPath",   "AboutZephlint",
      "SetBIG5CheckOption", "GetBIG5CheckOption", "SetWCharMode",     "SetNoEnglishCheck", "GetBIG5CheckError",
      "CheckBIG5Text",     "CheckBIG5Hanlde",   "CheckBIG5File",     "PrepareBIG5Check",  "FinishBIG5Check",
      "SearchWord",        "SearchCorpusDB",    "SearchEnglishDB",   "SearchPhraseDB",    "SearchIgnoreDB",
      "SearchUserdefDB",   "GetSugestWord",     "SelectIgnoreDB",    "SaveIgnoreDB",      "AddIgnoreWord",
      "DeleteIgnoreWord",  "GetIgnoreWord",     "DeleteIgnoreIndex", "SelectUserdefDB",   "SaveUserdefDB",
      "AddUserdefWord",    "DeleteUserdefWord", "GetUserdefWord",    "DeleteUserdefIndex", "CreateCorpusDB",
      "CreatePhraseDB",    "CreateEnglishDB",
  };
  // Guards the list itself: a name dropped from it would otherwise go unnoticed.
  EXPECT_EQ(std::size(names), 37u);
  for (const char* name : names) EXPECT_NE(dlsym(lib, name), nullptr) << name;
  EXPECT_EQ(dlsym(lib, "_ZN6orthel10check_textEPKhmPFvP11TokenReportEb"), nullptr) << "internals stay hidden";
  dlclose(lib);
}

TEST(Options, ClampAndRefuseUnknownTypes) {
  SetBIG5CheckOption(1, 0);
  EXPECT_EQ(SetBIG5CheckOption(3, 100), 63);
  EXPECT_EQ(SetBIG5CheckOption(4, -1), 0);
  EXPECT_EQ(SetBIG5CheckOption(5, -4), 0);
  EXPECT_EQ(SetBIG5CheckOption(5, 300), 255);
  EXPECT_EQ(SetBIG5CheckOption(2, 7), 7) << "stored as given";
  EXPECT_EQ(SetBIG5CheckOption(9, 1), 8);
  EXPECT_EQ(GetBIG5CheckOption(9), 8);
  EXPECT_EQ(GetBIG5CheckOption(0), -1);
  // Read back to show that the clamped value was stored, not just returned.
  EXPECT_EQ(GetBIG5CheckOption(3), 63);
  EXPECT_EQ(SetWCharMode(5), 5);
  EXPECT_EQ(SetNoEnglishCheck(0), 0);
}

class Exports : public Dictionary {};

TEST_F(Exports, StartRestoresDefaultsAndKeepsLoadedTables) {
  // Changed before build, so that the defaults found afterwards must come from the start.
  SetBIG5CheckOption(3, 5);
  SetWCharMode(1);
  build();
  const int defaults[] = {1, 1, 16, 27, 40};
  for (int type = 1; type <= 5; ++type) EXPECT_EQ(GetBIG5CheckOption(type), defaults[type - 1]) << type;
  // Without this file a real start fails with -330, so success below shows that the loaded tables
  // were kept.
  std::filesystem::remove(file("phrase.idx"));
  EXPECT_EQ(InitBIG5Check(), 1) << "already started: nothing is loaded again";
  EXPECT_EQ(SearchPhraseDB(B5("中文").c_str()), 4);
  // No text is an empty text, whatever length comes with it.
  raw_reports().clear();
  EXPECT_EQ(CheckBIG5Hanlde(nullptr, 0, collect, 1), 1);
  EXPECT_EQ(CheckBIG5Hanlde(nullptr, 10, collect, 1), 1);
  EXPECT_EQ(CheckBIG5Text(nullptr, 0, collect, 1), 1);
  EXPECT_EQ(CheckBIG5Text(nullptr, 10, collect, 1), 1);
  EXPECT_TRUE(raw_reports().empty());
  char text[] = "abc";
  raw_reports().clear();
  // With a text given, length 0 does not mean an empty one: abc is still checked and reported.
  EXPECT_EQ(CheckBIG5Hanlde(text, 0, collect, 1), 1);
  EXPECT_EQ(raw_reports().size(), 1u);
  EXPECT_EQ(ExitBIG5Check(), 1);
  EXPECT_EQ(CheckBIG5Hanlde(text, 0, collect, 1), 0);
  EXPECT_EQ(GetBIG5CheckError(), -100);
  EXPECT_EQ(SearchPhraseDB(B5("中文").c_str()), -1);
}

TEST_F(Exports, MissingOrDamagedDictionaryFilesFailTheStart) {
  build();
  ASSERT_EQ(ExitBIG5Check(), 1);
  std::string row_out_of_range = read_file(file("corpus.row"));
  // Changed in a copy of the good file, so the size stays right and only the leading bytes are
  // bad.
  row_out_of_range[0] = '\xFF';
  row_out_of_range[1] = '\xFF';
  struct Case {
    const char* name;
    const char* file;
    bool remove;
    std::string content;  // when not removed
    int error;
  };
  const Case cases[] = {
      {"no phrase index", "phrase.idx", true, "", -330},
      {"short phrase index", "phrase.idx", false, "abc", -331},
      {"no corpus.row", "corpus.row", true, "", -370},
      {"short corpus.row", "corpus.row", false, std::string(100, '\0'), -373},
      {"corpus.row out of range", "corpus.row", false, row_out_of_range, -373},
      {"no corpus.idx", "corpus.idx", true, "", -380},
      {"short corpus.idx", "corpus.idx", false, "x", -383},
      {"no wordfreq.dct", "wordfreq.dct", true, "", -390},
      {"short wordfreq.dct", "wordfreq.dct", false, "", -393},
      {"no english.dct", "english.dct", true, "", -400},
      {"short english.dct", "english.dct", false, "\x05\x00\x10\x00", -401},
      {"english.dct promising more than it holds", "english.dct", false,
       std::string("\x01\x00\x05\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x09", 15), -401},
  };
  for (const Case& c : cases) {
    const std::string saved = read_file(file(c.file));
    if (c.remove) std::filesystem::remove(file(c.file));
    else write_file(file(c.file), c.content);
    EXPECT_EQ(InitBIG5Check(), 0) << c.name;
    EXPECT_EQ(GetBIG5CheckError(), c.error) << c.name;
    // A failed start leaves the library stopped: the check is refused with -100, and the next case
    // can try a start afresh.
    EXPECT_EQ(CheckBIG5Text("abc", 0, collect, 1), 0) << c.name;
    EXPECT_EQ(GetBIG5CheckError(), -100) << c.name;
    // Put back so that the next case fails through its own file alone.
    write_file(file(c.file), saved);
  }
  std::filesystem::remove(file("SUGEST.DIC"));
  EXPECT_EQ(InitBIG5Check(), 1) << "no corrections is no failure";
}

TEST_F(Exports, FilesOpenedPerCheckAreCheckedThen) {
  build();
  struct Case {
    const char* file;
    int error;
  };
  for (const Case& c : {Case{"phrase.dct", -227}, Case{"corpus.dct", -230}, Case{"english.dct", -233}}) {
    const std::string saved = read_file(file(c.file));
    std::filesystem::remove(file(c.file));
    // The library is already started, so the failure comes from the check opening the file.
    EXPECT_EQ(CheckBIG5Text(B5("中文").c_str(), 0, collect, 1), 0) << c.file;
    EXPECT_EQ(GetBIG5CheckError(), c.error) << c.file;
    write_file(file(c.file), saved);
  }
  // Cut short: look-ups find nothing past the cut, and nothing crashes.
  for (const char* name : {"phrase.dct", "corpus.dct", "english.dct"}) {
    const std::string saved = read_file(file(name));
    write_file(file(name), saved.substr(0, 30));
    // Chinese and English together, so that the one text calls for whichever file was cut.
    const std::string text = B5("中文字典 text 天地人。") + "the city";
    CheckBIG5Text(text.c_str(), 0, collect, 1);  // english.dct cut short cannot even be locked
    write_file(file(name), saved);
  }
  // The files are whole again, and look-ups work without a new start.
  EXPECT_EQ(SearchPhraseDB(B5("中文").c_str()), 4);
}

TEST_F(Exports, InstallFolderComesFromTheCaller) {
  // Room for the longest folder, 127 bytes, and its NUL.
  char out[128];
  ASSERT_EQ(GetZephlintPath(out), 1);
  EXPECT_EQ(std::string(out), folder_.string());
  EXPECT_EQ(SetZephlintPath(std::string(128, 'x').c_str()), 0) << "longer than 127 bytes";
  ASSERT_EQ(GetZephlintPath(out), 1);
  EXPECT_EQ(std::string(out), folder_.string());
  // The result is the length with its NUL, 15 + 1. The folder need not exist; that shows only when
  // the start misses its files.
  EXPECT_EQ(SetZephlintPath("/no/such/folder"), 16);
  EXPECT_EQ(InitBIG5Check(), 0);
  EXPECT_EQ(GetBIG5CheckError(), -330);
  EXPECT_EQ(SetZephlintPath(""), 1);
  EXPECT_EQ(GetZephlintPath(out), 0) << "no folder set, none in the registry or beside the program";
  EXPECT_EQ(InitBIG5Check(), 0);
}

TEST_F(Exports, InstallFolderFallsBackToTheRegistry) {
  // The test writes the registry: only in the private settings folder ctest gives it.
  if (std::getenv("SCRIVANE_HOME") == nullptr) GTEST_SKIP() << "SCRIVANE_HOME not set";
  char out[128];
  // The folder set by the caller has to go first, or the registry would not be asked.
  ASSERT_EQ(SetZephlintPath(""), 1);
  const char* key = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths\\ZEPHLINT";
  ASSERT_TRUE(platform::registry_set_string(platform::RegistryRoot::LocalMachine, key, "Path", "/from/registry"));
  ASSERT_EQ(GetZephlintPath(out), 1);
  EXPECT_STREQ(out, "/from/registry");
  platform::registry_delete_key(platform::RegistryRoot::LocalMachine, key);
}

TEST_F(Exports, ALaterSuccessClearsTheError) {
  build();
  EXPECT_EQ(CheckBIG5File(file("missing.txt").c_str(), collect, 1), 0);
  EXPECT_EQ(GetBIG5CheckError(), -300);
  EXPECT_EQ(CheckBIG5Text("abc", 0, collect, 1), 1);
  EXPECT_EQ(GetBIG5CheckError(), 0);
}

TEST_F(Exports, SearchWordStartsTheLibrary) {
  build();
  ASSERT_EQ(ExitBIG5Check(), 1);
  // The call starts the library again after the exit above, and the corpus search at the end
  // relies on that. Six bytes are the first three characters of the text.
  EXPECT_EQ(SearchWord(B5("中文字典").c_str()), 6);
  EXPECT_EQ(SearchWord("running fast"), 7);
  EXPECT_EQ(SearchWord("123"), 0);
  EXPECT_EQ(SearchCorpusDB(B5("天").c_str()), 0);
}

TEST_F(Exports, FileReportsPointIntoTheFile) {
  build();
  // Sentences around 16 KB chunk edges, wrong words planted among them.
  const std::string filler = B5("今天天氣很好，大家一起出去走走。");
  const std::string wrong[] = {B5("按步就班"), B5("迫不急待")};
  std::string content;
  std::vector<std::size_t> planted;
  // One filler is 32 bytes, so the first mistake, at i = 7, starts at 8 * 32 = 256. The next is at
  // 268 * 32 + 10 = 8586, after one planted word of 8 bytes and its 2-byte full stop. i = 1307
  // gives the sixth, and 50000 bytes are reached before a seventh.
  for (int i = 0; content.size() < 50000; ++i) {
    content += filler;
    if (i % 260 == 7) {
      // The offset is noted before the word goes in, and the new count picks the word: 1 % 2 takes
      // the second, 2 % 2 the first.
      planted.push_back(content.size());
      content += wrong[planted.size() % 2] + B5("。");
    }
  }
  ASSERT_EQ(planted.size(), 6u);  // three of each: none is held back as a repeat
  write_file(file("text.txt"), content);
  for (int wide : {0, 1}) {
    SetWCharMode(wide);
    raw_reports().clear();
    ASSERT_EQ(CheckBIG5File(file("text.txt").c_str(), collect, 0), 1);
    std::vector<std::size_t> found;
    for (const TokenReport& r : raw_reports()) {
      // In wide mode offsets and lengths count 2-byte units; the text has only 2-byte characters,
      // so doubling gives bytes.
      std::size_t offset = wide ? static_cast<std::size_t>(r.offset) * 2 : static_cast<std::size_t>(r.offset);
      std::size_t length = wide ? r.length * 2u : r.length;
      ASSERT_LE(offset + length, content.size());
      std::string text = content.substr(offset, length);
      // Other reports are passed over; just the planted words have to turn up, each once and in
      // file order.
      if (text == wrong[0] || text == wrong[1]) found.push_back(offset);
    }
    EXPECT_EQ(found, planted) << "wide " << wide;
  }
  SetWCharMode(0);
  write_file(file("empty.txt"), "");
  raw_reports().clear();
  EXPECT_EQ(CheckBIG5File(file("empty.txt").c_str(), collect, 1), 1);
  EXPECT_TRUE(raw_reports().empty());
  EXPECT_EQ(CheckBIG5File(folder_.c_str(), collect, 1), 0);
  EXPECT_EQ(GetBIG5CheckError(), -303);
  // A FIFO is no file to size, and its open must not wait for a writer.
  int result = -1;
  // result was -1 until now, so a 0 afterwards shows that the call came back and refused the pipe.
  EXPECT_TRUE(ends_without_a_writer(file("pipe"), [&](const char* path) { result = CheckBIG5File(path, collect, 1); }));
  EXPECT_EQ(result, 0);
  EXPECT_EQ(GetBIG5CheckError(), -303);
  EXPECT_EQ(CheckBIG5File(file("missing.txt").c_str(), collect, 1), 0);
  EXPECT_EQ(GetBIG5CheckError(), -300);
}

}  // namespace
}  // namespace orthel_test
