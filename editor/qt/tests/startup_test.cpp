// Start-up in the window path: the profile, the /D= command, [autoexec],
// /U=; the hand-over of a second start; and bad command lines, profiles
// and message files reported without a crash.
#include <QTest>
#include <cstdlib>

#include "editor/command/command_table.h"
#include "editor/core/messages.h"
#include "editor/core/system_variables.h"
#include "editor/document/current_line.h"
#include "editor/document/document_ring.h"
#include "editor/links/edition.h"
#include "editor/session/frame_messages.h"
#include "editor/links/main_ini.h"
#include "editor/session/startup.h"
#include "editor/qt/tests/window_fixture.h"
#include "editor/shell/window_display.h"
#include "platform/codec.h"
#include "platform/folders.h"
#include "platform/handover.h"

using namespace window_test;

namespace {

std::string system_text(const char* name) {
  SystemVariable* row = find_system_variable(name);
  if (!row) return "?";
  read_system_variable(*row);
  return row->type == 'S' ? row->text : std::to_string(row->number);
}

TEST_F(EditorWindowTest, ProfileStartupCommandAndAutoexecRunInTheWindow) {
  std::ofstream(dir_ / "my.pro") << "def autoexec=[%a=%d+1]\n";
  StartupArguments args;
  ASSERT_TRUE(parse_program_arguments({"/P=" + (dir_ / "my.pro").string(), "/U=anne", "/D=[%d=1]", file_}, args));
  open(args);
  // /D= runs once the files are open, then [autoexec].
  EXPECT_NE(engine_report().find("%a=2\n"), std::string::npos) << engine_report();
  EXPECT_TRUE(boxes_->texts.empty());
  EXPECT_EQ(system_text("UserProfile"), "anne");
  EXPECT_EQ(system_text("Instance"), "1");
  EXPECT_GT(std::stoi(system_text("ScrDotsX")), 0);
  // The editor is left on the command line in insert mode, ready for keys.
  QTest::keyClicks(frame_->edit_window(), "k");
  EXPECT_EQ(row_text(status_geometry.message_row, 2), "k ");
  to_text();
  QTest::keyClicks(frame_->edit_window(), "k");
  EXPECT_EQ(row_text(0, 3), "k\xA4\xA4");
}

TEST_F(EditorWindowTest, ASecondStartsFilesOpenInTheRunningEditor) {
  open({file_});
  define_user_macro("visitagain", "[%v=%Instance]");
  std::ofstream(dir_ / "b c.txt", std::ios::binary) << "bee\r\n";
  EXPECT_EQ(handle_frame_message(WM_INSTANCE_COMMAND,
                                 platform::pack_handover_words(handover_words({(dir_ / "b c.txt").string()}))), 1);
  ASSERT_NE(current_document, nullptr);
  EXPECT_NE(current_document->name.find("b c.txt"), std::string::npos);
  EXPECT_EQ(system_text("Instance"), "2");
  EXPECT_NE(engine_report().find("%v=2\n"), std::string::npos);  // [visitagain], not [autoexec]
  // An empty hand-over only brings the editor to the front.
  EXPECT_EQ(handle_frame_message(WM_INSTANCE_COMMAND, ""), 1);
  EXPECT_EQ(system_text("Instance"), "2");
}

// A dropped file opens as itself, whatever its name: a Chinese name is
// Big5 in the editor, and one without a Big5 form (a Private Use Area
// character, a variation selector) stays as the system spells it.
TEST_F(EditorWindowTest, DroppedFilesOpen) {
  open({file_});
  const char* names[] = {"dropped.txt", "\u4E2D\u6587.txt", "\uE000.txt", "\u2550\uFE00.txt"};
  int count = 1;
  for (const char* name : names) {
    const std::string text = "drop " + std::to_string(count);
    std::ofstream(dir_ / name, std::ios::binary) << text << "\r\n";
    front_end_drop({(dir_ / name).string()});
    ASSERT_NE(current_document, nullptr);
    EXPECT_EQ(document_count, ++count) << name;
    commit_current_line();
    EXPECT_EQ(read_line_text(*current_document, 0), text) << name;
  }
}

TEST_F(EditorWindowTest, BadStartsAreReportedAndTheEditorStillOpens) {
  StartupArguments args;
  std::vector<std::string> words = {"/P=" + (dir_ / "missing.pro").string()};
  for (int i = 0; i < 11; ++i) words.push_back(file_);
  ASSERT_TRUE(parse_program_arguments(words, args));
  EXPECT_EQ(args.file_names.size(), 10u);
  EXPECT_EQ(args.skipped_file_count, 1);
  open(args);
  // The missing profile's message was shown, naming it and why; the file is
  // open all the same.
  ASSERT_EQ(boxes_->texts.size(), 1u);
  EXPECT_EQ(boxes_->texts[0], (dir_ / "missing.pro").string() + ": " + platform::big5_to_utf8(message_or_number(26)) +
                                  " (No such file or directory)");
  EXPECT_EQ(document_count, 1);
  // A wrong switch is refused by the one parser of both paths.
  for (const char* line : {"/Q=1", "/b x.txt", "/D=no-bracket", "/d=[x]"}) {
    StartupArguments wrong;
    EXPECT_FALSE(parse_command_line(line, wrong)) << line;
  }
}

TEST(StartupMessages, AMissingMessageFileShowsNumbers) {
  const fs::path empty = fs::temp_directory_path() / ("edmsg_" + std::to_string(::getpid()));
  fs::create_directories(empty);
  const fs::path saved = platform::program_folder();
  platform::set_program_folder(empty);
  ASSERT_EQ(init_engine('E'), 0);
  EXPECT_TRUE(message_file_missing);
  EXPECT_EQ(message_or_number(26), "error 26");
  shutdown_engine();
  platform::set_program_folder(saved);
  fs::remove_all(empty);
}

TEST(StartupProgram, AWrongSwitchEndsWithoutAWindow) {
  const fs::path run = fs::temp_directory_path() / ("edrun_" + std::to_string(::getpid()));
  fs::create_directories(run);
  fs::permissions(run, fs::perms::owner_all, fs::perm_options::replace);
  const std::string command = "XDG_RUNTIME_DIR=" + run.string() + " QT_QPA_PLATFORM=offscreen " +
                              SCRIVANE_BIN_DIR "/scrivane /Q=1 2>" + (run / "err").string();
  const int status = std::system(command.c_str());
  EXPECT_EQ(WEXITSTATUS(status), 2);
  std::ifstream in(run / "err");
  const std::string err((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_NE(err.find("Argument Error"), std::string::npos);
  fs::remove_all(run);
}

}  // namespace

namespace {

TEST(Edition, ChosenFromTheProgramPath) {
  const fs::path dir = fs::temp_directory_path() / ("edition_" + std::to_string(::getpid()));
  reset_edition();
  select_edition_names("/opt/OrNaVeL/bin/scrivane");
  EXPECT_TRUE(is_alternate_edition());
  EXPECT_EQ(main_ini_name(), "ORNAVEL.INI");
  EXPECT_STREQ(default_macro_file_name(), "ORNAVEL.PRO");
  EXPECT_EQ(edition_identity.product_title, "Zuve視窗文書處理系統");
  reset_edition();
  // The law-office edition: the companion program beside the editor.
  fs::create_directories(dir / "melbric");
  std::ofstream(dir / "melbric" / "melbric.exe") << "x";
  select_edition_names(dir / "scrivane");
  EXPECT_FALSE(is_alternate_edition());
  EXPECT_EQ(main_ini_name(), "SCRIVANE.INI");
  EXPECT_EQ(edition_identity.product_title, "Olmestra");
  reset_edition();
  fs::create_directories(dir / "koldera");
  std::ofstream(dir / "koldera" / "phonmin.tte") << "x";
  select_edition_names(dir / "scrivane");
  EXPECT_EQ(edition_identity.product_title, "TarvexXP(V8.0)");
  reset_edition();
  fs::remove_all(dir);
}

}  // namespace
