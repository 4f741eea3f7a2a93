// The fax hand-off: the prefix codes, the saved settings, and the fax
// command (fake ones that do and do not write their log and succeed).
#include <gtest/gtest.h>

#include <filesystem>

#include "editor/command/system_variables.h"
#include "editor/fax/fax_commands.h"
#include "editor/tests/handoff_fixture.h"
#include "platform/registry.h"

namespace fs = std::filesystem;

namespace {

std::tm fixed_time() {
  std::tm t{};
  t.tm_year = 124;
  t.tm_mon = 2;
  t.tm_mday = 5;
  t.tm_hour = 14;
  t.tm_min = 7;
  return t;
}

class FaxCodes : public EngineTest {};

TEST_F(FaxCodes, TheHeadingFillsTheLineToItsRightEdge) {
  FaxSettings s = default_fax_settings();
  s.landscape = true;
  s.to_on = true;
  s.to_text = "Ann";
  s.date_on = true;
  s.page_on = true;
  s.pre_code = "";
  // Width 130, count 8 + 10 + 6 = 24: 102 blanks before the right-hand items.
  EXPECT_EQ(build_fax_codes(s, "/d/memo.txt", fixed_time()),
            "~J7;~P180;~{UT;~[JM];~U2T22X6;TO:Ann  " + std::string(102, ' ') + "2024/03/05  Page:~[FPAGE0];}");
}

TEST_F(FaxCodes, MarginsFontAndUserCodes) {
  FaxSettings s = default_fax_settings();
  s.resolution = -1;
  s.top = "2.54";
  s.left = "1";
  s.font = platform::utf8_to_big5("標楷體");
  s.pre_code = "~G2;~I3;";
  EXPECT_EQ(build_fax_codes(s, "x", fixed_time()),
            "~J6;~P100;~[MT;1000];~[ML;393];~[CF;" + platform::utf8_to_big5("標楷體") + "];~G2;~3");
  // Items that leave fewer than 5 columns drop the filler.
  s = default_fax_settings();
  s.from_on = true;
  s.from_text = std::string(90, 'f');
  s.file_on = true;
  s.pre_code = "";
  EXPECT_EQ(build_fax_codes(s, "/d/m.txt", fixed_time()),
            "~J6;~P180;~{UT;~[JM];~U2T22X6;FROM:" + std::string(90, 'f') + "  m.txt  }");
}

TEST_F(FaxCodes, SettingsSurviveInTheRegistry) {
  FaxSettings s = default_fax_settings();
  s.number = "02-1234";
  s.landscape = true;
  s.resolution = 6;
  s.tel_on = true;
  s.tel_text = "555";
  s.top = "1.5";
  s.pre_code = "~G3;";
  save_fax_settings(s);
  EXPECT_EQ(platform::registry_get_string(platform::RegistryRoot::CurrentUser, "Software\\Brenlow\\TarvexXP\\Fax",
                                          "Orient"),
            "H");
  FaxSettings back = default_fax_settings();
  load_fax_settings(back);
  EXPECT_EQ(back.number, "02-1234");
  EXPECT_TRUE(back.landscape);
  EXPECT_EQ(back.resolution, 6);
  EXPECT_TRUE(back.tel_on);
  EXPECT_EQ(back.tel_text, "555");
  EXPECT_EQ(back.top, "1.5");
  EXPECT_EQ(back.pre_code, "~G3;");
}

class FaxSend : public HandoffTest {
 protected:
  void SetUp() override {
    HandoffTest::SetUp();
    args_file = (dir / "fax.args").string();
    doc_file = (dir / "fax.doc").string();
  }
  // A fax command that writes its arguments, keeps a copy of the document
  // it was handed and, when it succeeds, writes a log line into the file
  // its /D= names.
  void fax_command(const std::string& code) {
    const std::string path = script("faxwrap", "cp \"$1\" '" + doc_file + "'\nfor a in \"$@\"; do echo \"$a\"; done > '" + args_file +
                                                   "'\nfor a in \"$@\"; do case \"$a\" in /D=*) l=${a#/D=\\'}; l=${l%\\'};; esac; done\n"
                                                   "[ " + code + " = 0 ] && echo sent >> \"$l\"\nexit " + code);
    platform::registry_set_string(platform::RegistryRoot::LocalMachine, "Software\\Brenlow\\QxFax", "Command",
                                  "\"" + path + "\"");
  }
  std::vector<std::string> args() {
    std::vector<std::string> out;
    std::istringstream in(read(args_file));
    for (std::string l; std::getline(in, l);) out.push_back(l);
    return out;
  }
  std::string preview() { return read(doc_file); }
  std::string args_file, doc_file;
};

TEST_F(FaxSend, SendingHandsTheDocumentWithItsPrefixToTheFaxCommand) {
  fax_command("0");
  fs::remove(platform::temp_folder() / "FaxLog.txt");
  Document* doc = open_document_lines("/d/letter.txt", {"Dear Ann,", "hello"});
  fax_settings.number = "02-5550123";
  EXPECT_EQ(run("[faxdialog P]"), 0);
  EXPECT_EQ(command_results.error, 0);
  const std::string temp = platform::temp_folder().string();
  const std::vector<std::string> words = args();
  ASSERT_EQ(words.size(), 5u);
  // The document goes in a file of its own, removed once the send is done.
  EXPECT_EQ(words[0].rfind(temp + "/preview", 0), 0u) << words[0];
  EXPECT_FALSE(fs::exists(words[0]));
  EXPECT_EQ(std::vector<std::string>(words.begin() + 1, words.end()),
            (std::vector<std::string>{"/P1", "/FN='/d/letter.txt'", "/D='" + temp + "/FaxLog.txt'", "/XN='02-5550123'"}));
  EXPECT_EQ(preview(), "~J6;~P180;~G2\r\nDear Ann,\r\nhello\r\n");
  // The document itself is left as it was, and the log can be viewed.
  EXPECT_EQ(document_text(doc), (std::vector<std::string>{"Dear Ann,", "hello"}));
  EXPECT_TRUE(fax_log_exists());
  fax_dialog_button(fax_settings, FAX_VIEW_LOG);
  EXPECT_EQ(document_text(current_document), (std::vector<std::string>{"sent"}));
  fax_dialog_button(fax_settings, FAX_DELETE_LOG);
  EXPECT_FALSE(fax_log_exists());
}

// The fax program reads a quoted value up to the next quote: a quote in the
// document's name or in the number must never end it early and let the
// rest be read as switches of its own.
TEST_F(FaxSend, QuotesInTheNameOrNumberNeverBecomeSwitches) {
  fax_command("0");
  open_document_lines("/d/it's' /XP='x.pdf", {"text"});
  fax_settings.number = "123";
  EXPECT_EQ(run("[faxdialog P]"), 0);
  ASSERT_GE(args().size(), 3u);
  EXPECT_EQ(args()[2], "/FN='/d/its /XP=x.pdf'");
  fs::remove(args_file);
  fax_settings.number = "1' /XP='x.pdf";
  run("[faxdialog P]");
  EXPECT_FALSE(fs::exists(args_file));  // refused: nothing was started
}

TEST_F(FaxSend, PagesAndOwnHeader) {
  fax_command("0");
  open_document_lines("/d/letter.txt", {"~{UT;own};", "text"});
  fax_settings.number = "123";
  fax_settings.range = FAX_PAGES;
  fax_settings.from_page = "2";
  fax_settings.to_page = "5";
  EXPECT_EQ(run("[faxdialog W]"), 0);
  wait_for_launched();
  // A preview passes the first page only; a document with its own header gets no prefix.
  EXPECT_EQ(args()[1], "/G2");
  EXPECT_EQ(preview(), "~{UT;own};\r\ntext\r\n");
  EXPECT_EQ(run("[faxdialog P]"), 0);
  EXPECT_EQ(args()[1], "/P2:5");
}

TEST_F(FaxSend, TheMarkedPartAndTheRangeAfterwards) {
  fax_command("0");
  open_document_lines("/d/letter.txt", {"one", "two", "three"});
  fax_settings.number = "123";
  EXPECT_EQ(run("[down][mark line][down][mark line][faxdialog P M]"), 0);
  EXPECT_EQ(preview(), "~J6;~P180;~G2\r\ntwo\r\nthree\r\n");
  EXPECT_EQ(fax_settings.range, FAX_ALL);
}

TEST_F(FaxSend, AFailingMissingOrUnsetFaxCommandIsReported) {
  open_document_lines("/d/letter.txt", {"x"});
  fax_settings.number = "123";
  // No command set: the dialog's buttons say so and start nothing.
  fax_dialog_button(fax_settings, FAX_SEND);
  ASSERT_EQ(host.boxes.size(), 1u);
  EXPECT_NE(host.boxes[0].find(b5("沒有安裝Tarvex傳真系統")), std::string::npos);
  // A command that fails writes no log and is reported.
  fax_command("1");
  fs::remove(platform::temp_folder() / "FaxLog.txt");
  EXPECT_EQ(run("[faxdialog P]"), 0);
  EXPECT_EQ(command_results.error, 1);
  EXPECT_FALSE(fax_log_exists());
  ASSERT_EQ(host.boxes.size(), 2u);
  // A command that is not there.
  platform::registry_set_string(platform::RegistryRoot::LocalMachine, "Software\\Brenlow\\QxFax", "Command",
                                (dir / "nothing").string());
  EXPECT_EQ(run("[faxdialog P]"), 0);
  EXPECT_EQ(command_results.error, 1);
  EXPECT_EQ(host.boxes.size(), 3u);
  // Sending without a number says what is missing.
  fax_command("0");
  fs::remove(args_file);
  fax_settings.number.clear();
  EXPECT_EQ(run("[faxdialog P]"), 0);
  EXPECT_NE(host.boxes.back().find(b5("必須輸入傳真號碼")), std::string::npos);
  EXPECT_FALSE(fs::exists(args_file));
}

}  // namespace
