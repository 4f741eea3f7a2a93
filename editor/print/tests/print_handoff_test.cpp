// The print commands: the copies they write with their headers, and the
// command line the print program gets, word by word as its parser reads it.
#include <chrono>
#include <thread>

#include "common/print_switch.h"
#include "editor/core/messages.h"
#include "editor/core/run_outcome.h"
#include "editor/document/marks.h"
#include "editor/document/undo_journal.h"
#include "editor/print/prentis_command_line.h"
#include "editor/print/print_settings.h"
#include "editor/print/print_setup.h"
#include "editor/print/tests/print_fixture.h"

namespace {

using namespace print_testing;

std::vector<std::string> words_after_program(const std::vector<std::string>& argv) {
  return std::vector<std::string>(argv.begin() + 1, argv.end());
}

TEST(PrentisCommandLine, WordsReadAsThePrintProgramReadsThem) {
  const struct {
    const char* word;
    bool is_switch;
  } cases[] = {
      {"/tmp/scrivane-0/preview.tmp", false}, {"/home/u/a.txt", false}, {"//x", false},
      {"/P/doc.txt", true},  {"/Z/x", true},   {"/C12/x", true},      {"/Debug/x", true},
      {"/FN=/x", true},      {"/S80/x", true}, {"/Sa4/x", false},    {"/Getpage/x", true},
      {"/~x/y", true},       {"/Oz/x", false}, {"/usr/share/x", false}, {"/U/x", false},
  };
  for (const auto& c : cases) EXPECT_EQ(print_switch::is_switch_word(c.word), c.is_switch) << c.word;
}

TEST(PrentisCommandLine, ValuesArePassedWholeOrRefused) {
  std::string why;
  PrintRequest r;
  r.document = "/P/preview.tmp";
  r.print = false;
  r.display_name = "it's/a b.txt";
  r.user_font_folder = "/opt/x y/KOLDERA";
  r.printer = "Dot";
  auto words = prentis_arguments(r, why);
  ASSERT_TRUE(words);
  EXPECT_EQ(*words, (std::vector<std::string>{"/./P/preview.tmp", "/FN='its/a b.txt'", "/U=/opt/x y/KOLDERA", "/ZN='Dot'"}));
  r.user_font_folder = "/opt/a /b";
  words = prentis_arguments(r, why);
  ASSERT_TRUE(words);
  EXPECT_EQ((*words)[2], "/U='/opt/a /b'");
  r.print = true;
  r.pages = true;
  r.from_page = "";
  r.to_page = "4";
  r.copies = "3";
  r.list = true;
  r.delete_after = true;
  r.display_name.reset();
  r.user_font_folder.reset();
  r.printer.reset();
  words = prentis_arguments(r, why);
  ASSERT_TRUE(words);
  EXPECT_EQ(*words, (std::vector<std::string>{"@/P/preview.tmp", "/P1:4", "/C3", "/Del"}));
  // Typed text that would add switches of its own never reaches the program.
  for (const char* copies : {"2 /XP='/tmp/x.pdf'", "x", "-1"}) {
    r.copies = copies;
    EXPECT_FALSE(prentis_arguments(r, why)) << copies;
  }
  r.copies = "1";
  r.to_page = "4/Z";
  EXPECT_FALSE(prentis_arguments(r, why));
  r.to_page = "";
  r.printer = "it's";
  EXPECT_FALSE(prentis_arguments(r, why));
}

class Handoff : public PrintTest {};

TEST_F(Handoff, PrintAndPreviewTheCurrentDocument) {
  open_document_lines("/home/u/letter.txt", {"Dear sir,", "", "~T30;greetings"});
  ASSERT_EQ(run("[print]"), 0);
  ASSERT_EQ(started.size(), 1u);
  const std::string program = (work_ / "program" / "prentis").string();
  const std::string preview = preview_file().string();
  EXPECT_EQ(started[0][0], program);
  EXPECT_EQ(words_after_program(started[0]),
            (std::vector<std::string>{print_switch::is_switch_word(preview) ? "/." + preview : preview, "/P1",
                                      "/FN='/home/u/letter.txt'", "/Del"}));
  const std::string copy = read(preview_file());
  EXPECT_EQ(copy.substr(0, 7), "~{??9};");
  EXPECT_NE(copy.find("\r\nDear sir,\r\n\r\n~T30;greetings\r\n"), std::string::npos);
  EXPECT_EQ(document_text(current_document).size(), 3u) << "the document itself is not changed";
  EXPECT_EQ(current_document->name, "/home/u/letter.txt");

  ASSERT_EQ(run("[preview]"), 0);
  ASSERT_EQ(started.size(), 2u);
  EXPECT_EQ(started[1].size(), 4u) << "a preview names no pages";
  // The dialog's page range, copies and printer.
  print_dialog.range = PrintDialogState::PAGES;
  print_dialog.from_page = "2";
  print_dialog.to_page = "3";
  print_dialog.copies = "2";
  print_dialog.printer = 1;
  ASSERT_TRUE(send_to_print_program(true));
  EXPECT_EQ(words_after_program(started[2]),
            (std::vector<std::string>{started[2][1], "/P2:3", "/C2", "/FN='/home/u/letter.txt'", "/Del", "/ZN='Dot'"}));
  EXPECT_NE(started[2][1], started[0][1]) << "every print has a file of its own";
  ASSERT_TRUE(send_to_print_program(false));
  EXPECT_EQ(started[3][2], "/G2:3");
}

// In the window the editor does not wait for the print program: its idle
// work hears how the print ended. A failure is a box holding the print
// program's own reason and a failure of the run; a warning (characters
// drawn as boxes) goes on the message line.
TEST_F(Handoff, HowAPrintEndedIsToldInTheWindow) {
  start_print_program = saved_start_;
  const struct {
    const char* exit;
    bool failed;
  } ends[] = {{"exit 0", false}, {"exit 3", true}};
  for (const auto& end : ends) {
    SCOPED_TRACE(end.exit);
    write(work_ / "program" / "prentis",
          std::string("#!/bin/sh\necho 'prentis: ==> the queue says: drawn as boxes' >&2\n") + end.exit + "\n");
    host.boxes.clear();
    host.message_line.clear();
    open_document_lines("/d/one.txt", {"one"});
    ASSERT_EQ(run("[print]"), 0);
    // A warning may show while the program still runs; its failing end
    // comes after.
    const auto heard = [&] {
      return end.failed ? !host.boxes.empty() : host.message_line.find("drawn as boxes") != std::string::npos;
    };
    for (int i = 0; i < 500 && !heard(); ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
      check_finished_prints();
    }
    if (end.failed) {
      ASSERT_EQ(host.boxes.size(), 1u);
      EXPECT_NE(host.boxes[0].find("the queue says: drawn as boxes"), std::string::npos) << host.boxes[0];
      EXPECT_NE(host.boxes[0].find("/d/one.txt"), std::string::npos) << "the document is not named";
    } else {
      EXPECT_TRUE(host.boxes.empty());
      EXPECT_NE(host.message_line.find("the queue says: drawn as boxes"), std::string::npos) << host.message_line;
    }
    EXPECT_EQ(run_failed(), end.failed);
  }
}

// The print program may read its file long after the start: each print
// hands over a file of its own, removed once its reader has ended.
TEST_F(Handoff, EveryHandOffHasAFileOfItsOwn) {
  start_print_program = [](const std::vector<std::string>& argv) {
    started.push_back(argv);
    return platform::start_process({"/bin/true"}, false);
  };
  open_document_lines("/d/one.txt", {"one"});
  ASSERT_EQ(run("[print]"), 0);
  const fs::path first = preview_file();
  // Read at once: the next hand-off may already remove it once its
  // reader (here a program that ends at once) has ended.
  EXPECT_NE(read(first).find("\r\none\r\n"), std::string::npos);
  open_document_lines("/d/two.txt", {"two"});
  ASSERT_EQ(run("[preview]"), 0);
  const fs::path second = preview_file();
  EXPECT_NE(first, second);
  EXPECT_NE(read(second).find("\r\ntwo\r\n"), std::string::npos);
  for (int i = 0; i < 1000 && print_program_running(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  ASSERT_FALSE(print_program_running());
  ASSERT_EQ(run("[print]"), 0);
  EXPECT_FALSE(fs::exists(first));
  EXPECT_FALSE(fs::exists(second));
  EXPECT_TRUE(fs::exists(preview_file()));
}

TEST_F(Handoff, MarkedLinesOnly) {
  open_document_lines("t.txt", {"one", "two", "three", "four"});
  EXPECT_EQ(run("[printmark]"), ERR_MARK_MISSING);
  EXPECT_TRUE(started.empty());
  ASSERT_EQ(run("[line 2][mark line][line 3][mark line][previewmark]"), 0);
  ASSERT_EQ(started.size(), 1u);
  const std::string copy = read(preview_file());
  const std::size_t body = copy.find("\r\n") + 2;
  EXPECT_EQ(copy.substr(body), "two\r\nthree\r\n");
  EXPECT_EQ(current_document->name, "t.txt");
  EXPECT_EQ(print_dialog.range, PrintDialogState::ALL);
}

// Everything of the user's document that printing a mark must leave alone.
std::string user_state(Document* doc) {
  std::ostringstream s;
  for (int n = 0; n < doc->line_count; ++n) s << read_line_text(*doc, n) << '\n';
  const Mark& m = *current_mark;
  s << "caret " << doc->current_line << ',' << doc->cursor_column << " row " << doc->cursor_row << " left "
    << doc->left_column << " command " << doc->command_column << " flags " << (doc->flags & ~DOC_MODIFIED)
    << " modified " << is_document_modified(doc) << " mark " << m.type << '/' << m.flags << ' ' << m.top_line << ','
    << m.left_column << '-' << m.bottom_line << ',' << m.right_column << (m.document == doc ? " here" : " elsewhere")
    << " undo " << undo_journal.record_count << '/' << undo_journal.groups.size() << " redo "
    << redo_journal.record_count << " current " << (current_document == doc) << " documents " << document_count;
  return s.str();
}

// Each kind of mark reaches the print program byte for byte (Big5
// characters cut by a block's edges taken whole, TABs as they stand), with
// the cursor in the text or in the command line and inside the mark; the
// user's document, caret, mark and undo history stay as they were, and an
// [undo] afterwards takes back the user's own last edit.
TEST_F(Handoff, EveryKindOfMarkPrintsAndLeavesTheDocumentAlone) {
  const std::vector<std::string> text{b5("ab中文cd"), b5("x\ty字z"), b5("甲乙丙丁"), "end"};
  const std::vector<std::string> table{b5("┌──┬────┐"), b5("│地址│台北市大│"), b5("│    │安區    │"),
                                       b5("├──┼────┤"), b5("│電話│0912    │"), b5("└──┴────┘"), "end"};
  const std::string field = "[set language c][set autoform off][line 2][column 11][form][mark line][down][mark line]";
  const struct {
    const char* what;
    const std::vector<std::string>& lines;
    std::string marks;
    std::string body;
  } cases[] = {
      {"line mark", text, "[line 2][mark line][line 3][mark line]", b5("x\ty字z\r\n甲乙丙丁\r\n")},
      {"block cutting Big5 at both edges", text, "[line 1][column 2][mark block][line 3][column 5][mark block]",
       b5("b中文\r\n\ty字z\r\n甲乙丙\r\n")},
      {"character mark", text, "[line 1][column 3][mark char][line 3][column 4][mark char]",
       b5("中文cd\r\nx\ty字z\r\n甲乙\r\n")},
      {"field mark after the form", table, field + "[free form]", b5("台北市大\r\n安區\r\n")},
      {"field mark in the form", table, field, b5("台北市大\r\n安區\r\n")},
  };
  int n = 0;
  for (const auto& c : cases) {
    for (const bool command_line : {false, true}) {
      SCOPED_TRACE(std::string(c.what) + (command_line ? ", from the command line" : ""));
      Document* doc = open_document_lines(("/d/t" + std::to_string(n++) + ".txt").c_str(), c.lines);
      ASSERT_EQ(run("[unmark]"), 0);
      // The user's last edit, then the mark.
      ASSERT_EQ(run("[line " + std::to_string(c.lines.size()) + "][column 4]'!'"), 0);
      ASSERT_EQ(run(c.marks + (command_line ? "[cursor command]" : "")), 0);
      const std::string before = user_state(doc);
      const std::size_t starts = started.size();
      ASSERT_EQ(run("[previewmark]"), 0);
      ASSERT_EQ(started.size(), starts + 1);
      const std::string copy = read(preview_file());
      EXPECT_EQ(copy.substr(copy.find("\r\n") + 2), c.body);
      EXPECT_EQ(user_state(doc), before);
      EXPECT_EQ(find_document_by_name(".preview"), nullptr);
      ASSERT_EQ(run("[undo]"), 0);
      std::vector<std::string> now;
      for (int i = 0; i < doc->line_count; ++i) now.push_back(read_line_text(*doc, i));
      EXPECT_EQ(now, c.lines) << "the undo took back the user's edit";
    }
  }
}

// The copy is prepared outside the documents: a work document of the
// user's that bears the copy's name stays open with its text.
TEST_F(Handoff, MarkedCopyLeavesOpenDocumentsAlone) {
  Document* own = open_document_lines(".preview", {"notes"});
  open_document_lines("t.txt", {"one", "two"});
  ASSERT_EQ(run("[line 2][mark line][previewmark]"), 0);
  const std::string copy = read(preview_file());
  EXPECT_EQ(copy.substr(copy.find("\r\n") + 2), "two\r\n");
  ASSERT_EQ(find_document_by_name(".preview"), own);
  EXPECT_EQ(document_text(own), std::vector<std::string>{"notes"});
}

TEST_F(Handoff, ListedFilesAreCopiedAndTheCopiesHandedOver) {
  fs::create_directories(work_ / "docs" / "a");
  fs::create_directories(work_ / "docs" / "b");
  const std::string first = doc_file("a/same.txt", "first\r\n");
  const std::string second = doc_file("b/same.txt", "second\r\n");
  open_document_lines("t.txt", {"x"});
  // One file: its copy is handed over, never the file itself.
  ASSERT_EQ(run("[print \"" + first + "\"]"), 0);
  ASSERT_EQ(started.size(), 1u);
  const std::string one = started[0][1];
  EXPECT_NE(one, first);
  EXPECT_EQ(started[0].back(), "/Del");
  EXPECT_NE(read(one).find("\r\nfirst\r\n"), std::string::npos);
  EXPECT_EQ(read(first), "first\r\n");
  // Two files of one name in different folders both print.
  ASSERT_EQ(run("[print " + second + " '" + first + "']"), 0);
  ASSERT_EQ(started.size(), 2u);
  EXPECT_EQ(started[1][1], "@" + preview_file().string());
  std::istringstream list(read(preview_file()));
  std::string a, b;
  std::getline(list, a);
  std::getline(list, b);
  ASSERT_NE(a, b);
  EXPECT_NE(read(a).find("first"), std::string::npos);
  EXPECT_NE(read(b).find("second"), std::string::npos);
  // An open file prints with its changes; a missing one prints nothing.
  open_document_lines(first.c_str(), {"changed"});
  ASSERT_EQ(run("[print " + first + "]"), 0);
  EXPECT_NE(read(started[2][1]).find("\r\nchanged\r\n"), std::string::npos);
  EXPECT_EQ(run("[print " + (work_ / "docs" / "missing.txt").string() + "]"), ERR_BAD_FILE_NAME);
  EXPECT_EQ(started.size(), 3u);
  // A preview takes one file at a time.
  ASSERT_EQ(run("[preview " + first + " " + second + "]"), 0);
  EXPECT_EQ(started.size(), 3u);
  EXPECT_FALSE(host.boxes.empty());
}

TEST_F(Handoff, SettingsNamedForOnePrintAndDialogArguments) {
  open_document_lines("t.txt", {"x"});
  ASSERT_EQ(run("[printdialog]"), 0);
  print_setting = b5("系統預設");
  ASSERT_TRUE(add_print_setting("Draft", false));
  EXPECT_EQ(print_dialog.settings, (std::vector<std::string>{b5("系統預設"), "Draft"}));
  ASSERT_TRUE(write_setting_value(b5("方向"), "HV"));
  ASSERT_TRUE(save_printer_xml());
  choose_print_setting(b5("系統預設"));
  ASSERT_EQ(run("[print /SET Draft]"), 0);
  EXPECT_NE(read(preview_file()).find("~J7H;"), std::string::npos) << "printed with Draft";
  EXPECT_EQ(print_setting, b5("系統預設")) << "the setting held for that print only";
  ASSERT_EQ(run("[printdialog /SET=Draft]"), 0);
  EXPECT_EQ(print_setting, "Draft");
  open_document_lines("u.txt", {"y"});
  ASSERT_EQ(run("[print /quit]"), 0);
  EXPECT_EQ(current_document->name, "t.txt") << "/QUIT closed the document after the print";
  ASSERT_EQ(run("[print /nonsense]"), 0);
  EXPECT_NE(host.boxes.back().find(b5("列印參數錯誤")), std::string::npos);
  EXPECT_EQ(started.size(), 2u);
}

TEST_F(Handoff, SettingListEditing) {
  open_document_lines("t.txt", {"x"});
  ASSERT_EQ(run("[printdialog]"), 0);
  EXPECT_FALSE(add_print_setting(b5("系統預設"), false)) << "a name already there";
  for (const char* bad : {"a b", "a/b", "a<b", "a(1)", "\"q\"", "預設", "abcdefghijklmnopqrstuvwxyz"})
    EXPECT_FALSE(add_print_setting(b5(bad), false)) << bad;
  ASSERT_TRUE(add_print_setting("Copy", false));
  ASSERT_TRUE(add_print_setting("Renamed", true));
  EXPECT_EQ(print_dialog.settings, (std::vector<std::string>{b5("系統預設"), "Renamed"}));
  const std::string xml = read(printer_xml());
  EXPECT_NE(xml.find("<Renamed>"), std::string::npos);
  EXPECT_EQ(xml.find("<Copy>"), std::string::npos);
  host.yes_no_answers.push_back(true);
  ASSERT_TRUE(delete_print_setting());
  EXPECT_EQ(print_setting, b5("系統預設"));
  EXPECT_EQ(read(printer_xml()).find("Renamed"), std::string::npos);
  EXPECT_FALSE(delete_print_setting()) << "系統預設 stays";
  // A dialog print remembers the setting and stores the printer chosen.
  print_dialog.printer = 1;
  ASSERT_TRUE(run_print_dialog(false));
  EXPECT_NE(read(printer_xml()).find(b5("<印表機>Dot on parallel:/dev/lp0</印表機>")), std::string::npos);
  print_dialog = PrintDialogState{};
  ASSERT_EQ(run("[printdialog]"), 0);
  EXPECT_EQ(print_dialog.printer, 1) << "the setting's printer is chosen again";
}

TEST_F(Handoff, NothingIsStartedSilently) {
  open_document_lines("t.txt", {"x"});
  printers_.has_default = false;
  ASSERT_EQ(run("[print]"), 0);
  ASSERT_EQ(host.boxes.size(), 1u);
  EXPECT_NE(host.boxes[0].find(b5("沒有預設的印表機")), std::string::npos);
  printers_.has_default = true;
  fs::remove(work_ / "program" / "prentis");
  ASSERT_EQ(run("[print]"), 0);
  ASSERT_EQ(host.boxes.size(), 2u);
  EXPECT_NE(host.boxes[1].find(b5("找不到列印程式")), std::string::npos);
  write(work_ / "program" / "prentis", "");
  start_print_program = [](const std::vector<std::string>& argv) {
    platform::ProcessResult r;
    r.error = "cannot start " + argv[0];
    return r;
  };
  ASSERT_EQ(run("[print]"), 0);
  ASSERT_EQ(host.boxes.size(), 3u);
  EXPECT_NE(host.boxes[2].find(b5("無法啟動列印程式")), std::string::npos);
  EXPECT_TRUE(started.empty());
}

TEST_F(Handoff, PrinterListForUserDialogs) {
  printers_.list.push_back({"Third", "Third on lpd://host/q"});
  int selected = -2;
  const auto list = fill_printer_list(selected);
  EXPECT_EQ(list.size(), 3u);
  EXPECT_EQ(selected, 0);
}

}  // namespace
