// [txttoword], [wordtotxt] and [worddialog] through fake converters (small
// scripts that do and do not write their targets), and [txttopdf] through
// the print program itself.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>

#include "editor/core/messages.h"
#include "editor/core/system_variables.h"
#include "editor/links/main_ini.h"
#include "editor/office/office_commands.h"
#include "editor/tests/handoff_fixture.h"
#include "platform/process.h"
#include "print/tests/program_runner.h"

namespace fs = std::filesystem;

namespace {

class OfficeLinks : public HandoffTest {
 protected:
  // A converter that copies its source to its target (or, with fail, does
  // something else) and keeps what it was given.
  // The target comes as /RTFL='target', as the command line of the
  // outside converter has it; the script finds it in $t.
  void converter(const char* key, const std::string& behaviour) {
    const std::string path = script(std::string(key) + ".sh", "cp \"$1\" '" + (dir / "given").string() +
                                                                  "'\nt=${2#/RTFL=\\'}; t=${t%\\'}\n" + behaviour);
    main_ini_write("QXWORD", key, "\"" + path + "\" %1 /RTFL='%2'");
  }
  std::string source() {
    const std::string path = (dir / "memo.txt").string();
    write(path, "~[MT;500];Title\r\nbody line one,\r\n");
    return path;
  }
};

TEST_F(OfficeLinks, TxttowordWritesTheTargetThroughTheConverter) {
  converter("ToWordCommand", "cp \"$1\" \"$t\"");
  const std::string src = source();
  ASSERT_EQ(run("[txttoword " + src + "]"), 0);
  EXPECT_EQ(command_results.error, 0);
  EXPECT_EQ(message_line.shown, "Save text to .DOC OK!");
  // The target is the source with ".doc"; it holds the paragraph text.
  const std::string doc = read(dir / "memo.doc");
  EXPECT_NE(doc.find("Title"), std::string::npos);
  EXPECT_NE(doc.find("~[PL;"), std::string::npos);
  // The file opened for the conversion is closed again.
  EXPECT_EQ(find_document_by_name(src), nullptr);
}

TEST_F(OfficeLinks, AConverterThatWritesNothingOrFailsIsAFailure) {
  const std::string src = source();
  // An older target of that name does not count as written by this run.
  write(dir / "memo.doc", "old");
  for (const char* behaviour : {"exit 0", "cp \"$1\" \"$t\"; exit 3"}) {
    host.boxes.clear();
    host.yes_no_answers = {true};  // the file there may be written over
    converter("ToWordCommand", behaviour);
    ASSERT_EQ(run("[txttoword " + src + "]"), 0);
    EXPECT_EQ(command_results.error, 1) << behaviour;
    ASSERT_EQ(host.boxes.size(), 2u);
    EXPECT_NE(host.boxes[1].find(b5("轉檔失敗")), std::string::npos);
    EXPECT_EQ(read(dir / "memo.doc"), "old") << behaviour;
  }
}

// The target named after the source is the command's own choice: a file
// already there is the user's to give up, asked in the window; No keeps it
// and writes nothing.
TEST_F(OfficeLinks, AFileUnderTheNameMadeFromTheSourceIsAskedAbout) {
  const std::string src = source();
  write(dir / "memo.doc", "old");
  converter("ToWordCommand", "cp \"$1\" \"$t\"");
  for (const bool yes : {false, true}) {
    host.boxes.clear();
    host.yes_no_answers = {yes};
    ASSERT_EQ(run("[txttoword " + src + "]"), 0);
    ASSERT_FALSE(host.boxes.empty());
    EXPECT_NE(host.boxes[0].find((dir / "memo.doc").string()), std::string::npos) << host.boxes[0];
    EXPECT_EQ(command_results.error, yes ? 0 : 1);
    EXPECT_EQ(read(dir / "memo.doc") == "old", !yes);
  }
  // A target the user named is written without a question.
  host.boxes.clear();
  ASSERT_EQ(run("[txttoword " + src + " " + (dir / "memo.doc").string() + "]"), 0);
  EXPECT_EQ(command_results.error, 0);
  EXPECT_TRUE(host.boxes.empty());
}

TEST_F(OfficeLinks, TxttowordGivesAHeaderOnlyToATextWithoutMargins) {
  converter("ToWordCommand", "exit 1");
  Document* doc = open_document_lines(".work", {"plain text,", "more."});
  (void)doc;
  ASSERT_EQ(run("[txttoword]"), 0);
  const std::string given = read(dir / "given");
  EXPECT_EQ(given.substr(0, given.find("\r\n")), "~{?2};~J6;~[MT;1000];~[MD;1000];~[ML;787];~[MR;787];~T30X0L16");
  // A work document's target is "noname.doc" in the temp folder (the failure is said).
  ASSERT_EQ(host.boxes.size(), 1u);
}

TEST_F(OfficeLinks, NoConverterIsAClearMessage) {
  const char* path = std::getenv("PATH");
  const std::string saved = path ? path : "";
  setenv("PATH", dir.c_str(), 1);
  platform::set_program_folder(dir);
  ASSERT_EQ(run("[txttoword " + source() + " " + (dir / "out.doc").string() + "]"), 0);
  setenv("PATH", saved.c_str(), 1);
  EXPECT_EQ(command_results.error, 1);
  ASSERT_EQ(host.boxes.size(), 1u);
  EXPECT_NE(host.boxes[0].find("LibreOffice"), std::string::npos);
  EXPECT_FALSE(fs::exists(dir / "out.doc"));
}

TEST_F(OfficeLinks, WordtotxtNeedsTwoNamesAndReportsTheConverter) {
  EXPECT_EQ(run("[wordtotxt a.doc]"), ERR_BAD_COMMAND);
  converter("ToTextCommand", "printf 'from word\\r\\n' > \"$t\"");
  write(dir / "in.doc", "word bytes");
  ASSERT_EQ(run("[wordtotxt " + (dir / "in.doc").string() + " " + (dir / "out.txt").string() + "]"), 0);
  EXPECT_EQ(command_results.error, 0);
  EXPECT_EQ(read(dir / "out.txt"), "from word\r\n");
  EXPECT_EQ(read(dir / "given"), "word bytes");
  converter("ToTextCommand", "exit 0");
  ASSERT_EQ(run("[wordtotxt " + (dir / "in.doc").string() + " " + (dir / "out2.txt").string() + "]"), 0);
  EXPECT_EQ(command_results.error, 1);
  EXPECT_FALSE(fs::exists(dir / "out2.txt"));
}

TEST_F(OfficeLinks, TheWordDialogConvertsTheMarkedPartOrReadsAWordFile) {
  converter("ToWordCommand", "cp \"$1\" \"$t\"");
  converter("ToTextCommand", "printf 'text\\r\\n' > \"$t\"");
  const std::string src = source();
  ASSERT_EQ(run("[e " + src + "][top][mark line]"), 0);
  int asked = 0;
  word_dialog_window = [&](WordDialogState& s) {
    ++asked;
    EXPECT_TRUE(s.has_codes);
    EXPECT_TRUE(s.mark_available);
    EXPECT_EQ(s.new_file, (dir / "memo.doc").string());
    s.to_word = true;
    s.marked_part = true;
    s.smart_paragraphs = false;
    s.open_after = false;
    s.new_file = (dir / "part.doc").string();
    return word_dialog_confirm(s);
  };
  ASSERT_EQ(run("[worddialog]"), 0);
  EXPECT_EQ(read(dir / "part.doc"), "~[MT;500];Title\r\n");
  EXPECT_EQ(main_ini_string("QXWORD", "SAVEAS"), (dir / "part.doc").string());
  // Word to text, opening the result; an empty name keeps the dialog.
  word_dialog_window = [&](WordDialogState& s) {
    s.to_word = false;
    s.word_file = (dir / "part.doc").string();
    s.text_file = "";
    EXPECT_EQ(word_dialog_confirm(s), -1);
    s.text_file = (dir / "back.txt").string();
    s.open_after = true;
    return word_dialog_confirm(s);
  };
  ASSERT_EQ(run("[worddialog]"), 0);
  word_dialog_window = nullptr;
  EXPECT_EQ(read(dir / "back.txt"), "text\r\n");
  EXPECT_EQ(current_document->name, (dir / "back.txt").string());
  EXPECT_EQ(main_ini_string("QXWORD", "TOWORD"), "0");
  EXPECT_EQ(asked, 1);
}

TEST_F(OfficeLinks, TxttopdfMakesAPdfThroughThePrintProgram) {
  const std::string src = (dir / "note.txt").string();
  write(src, "PDF export check\r\nsecond line\r\n");
  // The temp folder outlives a test run: only what this export leaves counts.
  std::set<fs::path> before;
  for (const auto& e : fs::directory_iterator(platform::temp_folder())) before.insert(e.path());
  ASSERT_EQ(run("[txttopdf " + src + "]"), 0);
  EXPECT_EQ(command_results.error, 0) << (host.boxes.empty() ? "" : host.boxes[0]);
  EXPECT_EQ(message_line.shown, "Save text to .PDF OK!");
  const fs::path pdf = dir / "note.pdf";
  ASSERT_TRUE(fs::exists(pdf));
  EXPECT_EQ(read(pdf).substr(0, 5), "%PDF-");
  // The source stays open; the export's work files are gone.
  EXPECT_NE(find_document_by_name(src), nullptr);
  for (const auto& e : fs::directory_iterator(platform::temp_folder()))
    if (!before.count(e.path())) {
      EXPECT_NE(e.path().filename().string().rfind("_qxpdf", 0), 0u) << e.path();
    }
  const std::string text = (dir / "text.txt").string();
  platform::start_process({"/usr/bin/pdftotext", pdf.string(), text}, true);
  if (fs::exists(text)) {
    // The blanks are kept as text, so that a viewer finds and copies words.
    EXPECT_NE(read(text).find("PDF export check"), std::string::npos) << read(text);
  }
}

// A fontconfig of the test's own holding Droid Sans Fallback alone: no
// face has Latin letters, digits or 〈〉, which the export draws as boxes.
// Empty when this machine lacks the face.
std::string droid_only_fonts(const fs::path& dir) {
  std::string found =
      prentis::testing::command_output("fc-list -f '%{file}\\n' ':family=Droid Sans Fallback' | head -n 1");
  while (!found.empty() && found.back() == '\n') found.pop_back();
  if (found.empty()) return {};
  fs::create_directories(dir / "fonts");
  fs::create_symlink(found, dir / "fonts" / fs::path(found).filename());
  const fs::path config = dir / "fonts.conf";
  std::ofstream(config) << "<?xml version=\"1.0\"?>\n<fontconfig><dir>" << (dir / "fonts").string()
                        << "</dir><cachedir>" << (dir / "cache").string() << "</cachedir></fontconfig>\n";
  return config.string();
}

// What the print program warns of (characters drawn as boxes) reaches the
// user in every run mode: the window's message line, and the error stream
// of a batch run (/B) and of --headless; the PDF is made and the command
// succeeds.
TEST_F(OfficeLinks, TxttopdfPassesThePrintProgramsWarningOn) {
  const std::string config = droid_only_fonts(dir);
  if (config.empty()) GTEST_SKIP() << "this machine has no Droid Sans Fallback";
  const prentis::testing::EnvironmentVariable fonts("FONTCONFIG_FILE", config);
  write(dir / "g.txt", b5("ABC 123 〈〉中文") + "\r\n");
  {
    SCOPED_TRACE("window");
    ASSERT_EQ(run("[txttopdf " + (dir / "g.txt").string() + " " + (dir / "gw.pdf").string() + "]"), 0);
    EXPECT_EQ(command_results.error, 0);
    EXPECT_TRUE(fs::exists(dir / "gw.pdf"));
    EXPECT_EQ(message_line.shown.rfind(b5("列印程式的警告："), 0), 0u) << message_line.shown;
    EXPECT_NE(message_line.shown.find("(U+0031)"), std::string::npos) << message_line.shown;
  }
  write(dir / "job.mac", "[txttopdf g.txt gh.pdf]");
  write(dir / "job.pro", "def autoexec=[txttopdf g.txt gb.pdf][all quit]\n");
  const fs::path scrivane = fs::path(SCRIVANE_BIN_DIR) / "scrivane";
  const std::vector<std::vector<std::string>> starts{
      {scrivane.string(), "/B", "/P=" + (dir / "job.pro").string()},
      {scrivane.string(), "--headless", (dir / "job.mac").string()}};
  for (const auto& argv : starts) {
    SCOPED_TRACE(argv[1]);
    const fs::path errors = dir / "errors.txt";
    write(errors, "");
    const prentis::testing::EnvironmentVariable home("SCRIVANE_HOME", (dir / "home").string());
    platform::ProcessResult r = platform::start_process(argv, true, dir, false, errors);
    ASSERT_TRUE(r.started) << r.error;
    EXPECT_EQ(r.exit_code, 0);
    const std::string said = read(errors);
    EXPECT_NE(said.find("warning: no installed face has"), std::string::npos) << said;
    EXPECT_NE(said.find("A (U+0041)"), std::string::npos) << said;
    EXPECT_NE(said.find("U+3008"), std::string::npos) << said;
  }
  EXPECT_TRUE(fs::exists(dir / "gb.pdf"));
  EXPECT_TRUE(fs::exists(dir / "gh.pdf"));
}

TEST_F(OfficeLinks, AFailedPdfExportIsReported) {
  const std::string src = (dir / "note.txt").string();
  write(src, "x\r\n");
  ASSERT_EQ(run("[txttopdf " + src + " " + (dir / "missing" / "out.pdf").string() + "]"), 0);
  EXPECT_EQ(command_results.error, 1);
  ASSERT_EQ(host.boxes.size(), 1u);
  EXPECT_NE(host.boxes[0].find("Text->PDF"), std::string::npos);
  platform::set_program_folder(dir);
  ASSERT_EQ(run("[txttopdf " + src + "]"), 0);
  EXPECT_EQ(command_results.error, 1);
  EXPECT_NE(host.boxes.back().find("prentis"), std::string::npos);
}

}  // namespace
