/*
 * Checks how the words of a print command line become a RunOptions. The fixture writes two real
 * documents, because the parser's document_ok result depends on whether the named path exists. A
 * table of cases puts switch words after one of those paths, parses them into new options and
 * hands these to the case's own check. Separate tests cover the document path itself, the test
 * that tells a switch word from a path, and the registry values that parsing a fax number leaves
 * behind.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include "common/print_switch.h"
#include "platform/folders.h"
#include "platform/registry.h"
#include "run_options.h"

namespace prentis {
namespace {

namespace fs = std::filesystem;

class CommandLine : public ::testing::Test {
 protected:
  void SetUp() override {
    // The fixture has no TearDown, so the folder and its documents stay after a test;
    // create_directories accepts an existing folder and the streams below overwrite the files.
    folder = platform::settings_folder() / "cmdline";
    fs::create_directories(folder);
    doc = (folder / "doc.txt").string();
    // The unnamed stream is destroyed at the end of the statement, which flushes and closes the
    // file before a test parses its path.
    std::ofstream(doc) << "text\n";
    spaced = (folder / "my doc.txt").string();
    std::ofstream(spaced) << "text\n";
  }
  fs::path folder;
  std::string doc;
  std::string spaced;
};

using Check = std::function<void(const RunOptions&)>;
// One row of the table: the switch words to parse, and the expectations to run on the options they
// gave.
struct CommandLineCase {
  std::vector<std::string> words;  // after the document path
  Check check;
};

TEST_F(CommandLine, SwitchesGiveRunOptions) {
  const std::vector<CommandLineCase> cases = {
      {{"/P3::9"}, [](const RunOptions& o) {
         EXPECT_TRUE(o.print_now);
         EXPECT_EQ(o.first_page, 3);
         // The middle field of /P3::9 is empty, so the last page keeps its default while the third
         // field is still read.
         EXPECT_EQ(o.last_page, kLastPageDefault);
         EXPECT_EQ(o.page_base, 7);  // page 3 shows 9
       }},
      {{"/P2:4:7"}, [](const RunOptions& o) {
         EXPECT_EQ(o.first_page, 2);
         EXPECT_EQ(o.last_page, 4);
         // The third number is what the first printed page shows, so the base is 7 - 2 + 1 = 6.
         EXPECT_EQ(o.page_base, 6);
       }},
      {{"/P::5"}, [](const RunOptions& o) {
         EXPECT_EQ(o.first_page, 1);
         // With the first field empty the first page is 1, so the base equals the number given: 5
         // - 1 + 1 = 5.
         EXPECT_EQ(o.page_base, 5);
         EXPECT_TRUE(o.page_base_set);
       }},
      {{"/P"}, [](const RunOptions& o) {
         EXPECT_TRUE(o.print_now);
         EXPECT_FALSE(o.page_base_set);
       }},
      {{"/P='conv'"}, [](const RunOptions& o) {
         // With a quoted value /P= is another switch: it fills qxdll_p and does not start a print.
         EXPECT_FALSE(o.print_now);
         EXPECT_EQ(o.qxdll_p, "conv");
         EXPECT_TRUE(o.qxdll_run);
       }},
      {{"/G3", "/Gx"}, [](const RunOptions& o) { EXPECT_EQ(o.preview_start_page, 3); }},
      {{"/getpage"}, [](const RunOptions& o) { EXPECT_TRUE(o.page_count_mode); }},
      {{"/GetPageX"}, [](const RunOptions& o) { EXPECT_TRUE(o.page_count_mode); }},
      {{"/GETpage"}, [](const RunOptions& o) { EXPECT_FALSE(o.page_count_mode); }},
      {{"/S80"}, [](const RunOptions& o) {
         EXPECT_EQ(o.paper, 1);
         EXPECT_EQ(o.paper_width, 2159);
       }},
      {{"/Sa4"}, [](const RunOptions& o) { EXPECT_EQ(o.paper, -1); }},
      {{"/S132"}, [](const RunOptions& o) {
         EXPECT_EQ(o.paper, 39);
         EXPECT_EQ(o.paper_width, 3556);
       }},
      {{"/SUSER"}, [](const RunOptions& o) {
         EXPECT_EQ(o.paper, 256);
         EXPECT_EQ(o.paper_length, 2794);
       }},
      {{"/L2970"}, [](const RunOptions& o) {
         // A length alone selects paper 256, as /SUSER does, and the width is then 2159, the same
         // as for /S80.
         EXPECT_EQ(o.paper, 256);
         EXPECT_EQ(o.paper_length, 2970);
         EXPECT_EQ(o.paper_width, 2159);
       }},
      {{"/W2100", "/L2970"}, [](const RunOptions& o) { EXPECT_EQ(o.paper_width, 2100); }},
      {{"/NF='/var/spool/q'"}, [](const RunOptions& o) {
         EXPECT_TRUE(o.spool_mode);
         // A slash is added when the folder lacks one; the '/q/' case below shows that it is not
         // doubled.
         EXPECT_EQ(o.spool_folder, "/var/spool/q/");
         EXPECT_FALSE(o.spool_sort_by_name);
         EXPECT_FALSE(o.spool_delete_only);
       }},
      {{"/NFT='/q/'"}, [](const RunOptions& o) {
         // The T turns on both flags, which plain /NF leaves off.
         EXPECT_TRUE(o.spool_sort_by_name);
         EXPECT_TRUE(o.spool_delete_only);
         EXPECT_EQ(o.spool_folder, "/q/");
       }},
      {{"/NL='/q/list.txt'"}, [](const RunOptions& o) {
         EXPECT_EQ(o.queue_list_file, "/q/list.txt");
         // /NL only names the list file; it does not switch spool mode on.
         EXPECT_FALSE(o.spool_mode);
       }},
      {{"/O", "L"}, [](const RunOptions& o) { EXPECT_EQ(o.orientation, 2); }},
      {{"/OP"}, [](const RunOptions& o) { EXPECT_EQ(o.orientation, 1); }},
      {{"/Ol"}, [](const RunOptions& o) { EXPECT_EQ(o.orientation, -1); }},
      {{"/DEL"}, [](const RunOptions& o) { EXPECT_TRUE(o.delete_after); }},
      {{"/Delete"}, [](const RunOptions& o) { EXPECT_FALSE(o.delete_after); }},
      {{"/Debug"}, [](const RunOptions& o) { EXPECT_FALSE(o.debug_log.empty()); }},
      {{"/FB"}, [](const RunOptions& o) { EXPECT_EQ(o.default_font_letter, 'B'); }},
      {{"/Fb"}, [](const RunOptions& o) { EXPECT_EQ(o.default_font_letter, 'M'); }},
      {{"/FN='Report 1'"}, [](const RunOptions& o) { EXPECT_EQ(o.display_name, "Report 1"); }},
      {{"/FN='open"}, [](const RunOptions& o) { EXPECT_EQ(o.display_name, ""); }},
      {{"/I='status.ini'"}, [](const RunOptions& o) { EXPECT_EQ(o.status_ini, "status.ini"); }},
      {{"/U=/opt/fonts"}, [](const RunOptions& o) { EXPECT_EQ(o.user_char_file, "/opt/fonts/usrfont.24m"); }},
      {{"/U=/x/usrfont.24m", "/A"}, [](const RunOptions& o) {
         // A value that already ends in usrfont.24m is kept, whereas the folder /opt/fonts above
         // had that name appended.
         EXPECT_EQ(o.user_char_file, "/x/usrfont.24m");
         EXPECT_TRUE(o.line_height_from_codes);
       }},
      {{"/U=/x", "/U=null"}, [](const RunOptions& o) { EXPECT_EQ(o.user_char_file, ""); }},
      {{"/UP"}, [](const RunOptions& o) {
         EXPECT_TRUE(o.qxdll_run);
         EXPECT_EQ(o.qxdll_u, "");
       }},
      {{"/UP='u'", "/X='x'"}, [](const RunOptions& o) {
         EXPECT_EQ(o.qxdll_u, "u");
         EXPECT_EQ(o.qxdll_x, "x");
       }},
      {{"/XP='/out/a.pdf'"}, [](const RunOptions& o) {
         EXPECT_TRUE(o.pdf_export);
         EXPECT_EQ(o.pdf_file, "/out/a.pdf");
       }},
      // An unquoted value runs to the next blank, as a user types it.
      {{"/XP=/home/u/out.pdf", "/I=/tmp/st.ini"}, [](const RunOptions& o) {
         EXPECT_TRUE(o.pdf_export);
         EXPECT_EQ(o.pdf_file, "/home/u/out.pdf");
         EXPECT_EQ(o.status_ini, "/tmp/st.ini");
       }},
      // One word stays one value: a further switch inside it is not read.
      {{"/XP='x.pdf' /I='inj.ini' 'z.pdf'"}, [](const RunOptions& o) {
         // The value ends at its first closing quote, so the rest of the word, 'z.pdf' included,
         // is dropped.
         EXPECT_EQ(o.pdf_file, "x.pdf");
         EXPECT_EQ(o.status_ini, "");
       }},
      {{"/C2/XP='a/b.pdf'/P1"}, [](const RunOptions& o) {
         // Switches joined without blanks are all read, and the slash inside the quotes belongs to
         // the file name instead of starting a switch.
         EXPECT_EQ(o.copies, 2);
         EXPECT_EQ(o.pdf_file, "a/b.pdf");
         EXPECT_TRUE(o.print_now);
       }},
      {{"/FN='a", "b.txt'"}, [](const RunOptions& o) { EXPECT_EQ(o.display_name, "a b.txt"); }},
      {{"/ZN='HP/Laser/4'", "/C2"}, [](const RunOptions& o) {
         EXPECT_TRUE(o.printer_by_name);
         EXPECT_EQ(o.printer_name, "HP/Laser/4");
         EXPECT_EQ(o.copies, 2);
       }},
      {{"/XN='123'/P"}, [](const RunOptions& o) {
         // /XN chooses the printer itself, without a /ZN, and the /P right after its closing quote
         // still counts.
         EXPECT_EQ(o.printer_name, "QxFax Driver");
         EXPECT_EQ(o.fax_number, "123");
         EXPECT_TRUE(o.print_now);
       }},
      {{"/Z", "/T", "/M", "/E"}, [](const RunOptions& o) {
         EXPECT_TRUE(o.use_saved_printer);
         EXPECT_TRUE(o.table_continuation);
         EXPECT_TRUE(o.minimised_status);
         EXPECT_TRUE(o.english);
       }},
      {{"/~W2T30;"}, [](const RunOptions& o) {
         EXPECT_TRUE(o.codes_given);
         EXPECT_EQ(o.extra_codes, "W2T30;");
       }},
      {{"/SOURCE=Tray", "2"}, [](const RunOptions& o) { EXPECT_EQ(o.bin_name, "Tray 2"); }},
      {{"/Q5", "/Bx", "/9"}, [](const RunOptions& o) {
         // Unknown switches must change nothing; comparing with untouched options keeps this case
         // valid if a default changes.
         RunOptions fresh;
         fresh.document_path = o.document_path;
         EXPECT_EQ(o.print_now, fresh.print_now);
         EXPECT_EQ(o.paper, fresh.paper);
         EXPECT_EQ(o.copies, fresh.copies);
       }},
  };
  for (const auto& c : cases) {
    std::vector<std::string> words{doc};
    words.insert(words.end(), c.words.begin(), c.words.end());
    // New options for each case, so that no switch carries over from the row before.
    RunOptions o;
    const ParseResult r = parse_print_command_line(words, o);
    std::string label;
    for (const auto& w : c.words) label += w + " ";
    // The checks are lambdas shared by one loop, so a failure needs the case's words to tell which
    // row it came from.
    SCOPED_TRACE(label);
    EXPECT_TRUE(r.document_ok);
    // Checked for every row, since words without a slash, such as the L after /O, must not be
    // taken into the path.
    EXPECT_EQ(o.document_path, doc);
    c.check(o);
  }
}

TEST_F(CommandLine, DocumentPathAndLists) {
  RunOptions o;
  EXPECT_TRUE(parse_print_command_line({}, o).document_ok);
  EXPECT_FALSE(o.print_now);

  // A path with a blank arrives as two words; a path is never a switch.
  RunOptions spaced_o;
  // Neither word names a file the fixture wrote; joined by one blank they give the path in spaced.
  auto words = std::vector<std::string>{(folder / "my").string(), "doc.txt", "/P"};
  EXPECT_TRUE(parse_print_command_line(words, spaced_o).document_ok);
  EXPECT_EQ(spaced_o.document_path, spaced);
  EXPECT_TRUE(spaced_o.print_now);

  // A leading @ is stripped from the path and turns on list mode, which prints without a /P.
  RunOptions list;
  EXPECT_TRUE(parse_print_command_line({"@" + doc, "/FN='a.txt'"}, list).document_ok);
  EXPECT_TRUE(list.list_mode);
  EXPECT_TRUE(list.print_now);
  EXPECT_EQ(list.document_path, doc);
  EXPECT_EQ(list.display_name, "a.txt");

  RunOptions missing;
  const ParseResult r = parse_print_command_line({"/no/such/file.txt", "/FN='shown'"}, missing);
  EXPECT_FALSE(r.document_ok);
  // A missing document is reported under its /FN name, not its path.
  EXPECT_EQ(r.missing_name, "shown");

  // A folder, a pipe or a device is there: not a missing document, but one
  // the reader refuses, saying why (never opening it in a way that blocks).
  const fs::path pipe = fs::path(folder) / "pipe.txt";
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  for (const std::string& odd : {folder.string(), pipe.string(), std::string("/dev/zero")}) {
    RunOptions odd_o;
    EXPECT_TRUE(parse_print_command_line({odd}, odd_o).document_ok) << odd;
    EXPECT_EQ(odd_o.document_path, odd);
  }
  // mkfifo fails on an existing name, so a pipe left here would stop the next run in the same
  // folder at the assertion above.
  fs::remove(pipe);

  // With a switch as the first word there is no document, which is not an error.
  RunOptions no_doc;
  EXPECT_TRUE(parse_print_command_line({"/Z", "/P"}, no_doc).document_ok);
  EXPECT_EQ(no_doc.document_path, "");
  EXPECT_TRUE(no_doc.use_saved_printer);
}

TEST(SwitchWords, PathsAreNotSwitches) {
  // A first letter that matches a switch is not enough: /Program starts like /P and /Sa4/x like
  // /Sa4, yet both are paths.
  for (const char* w : {"/tmp/doc.txt", "/home/a/b", "/usr", "/Sa4/x", "/", "/Program"})
    EXPECT_FALSE(print_switch::is_switch_word(w)) << w;
  // A slash within a quoted value, as in /ZN='a/b', does not make the word a path.
  for (const char* w : {"/P", "/P3::9", "/Z", "/ZN='a/b'", "/XP='x.pdf'", "/C2", "/getpage", "/~W2",
                        "/S80", "/FN='x'", "/Del", "/DEBUG", "/O", "/L2970", "/SOURCE=Tray"})
    EXPECT_TRUE(print_switch::is_switch_word(w)) << w;
}

// Nothing is printed here: parsing /XN alone must write the number, and the status file name from
// /I, to the current user's registry.
TEST_F(CommandLine, FaxNumberIsHandedToTheDriverAtOnce) {
  RunOptions o;
  parse_print_command_line({doc, "/I='st.ini'", "/XN='5551234'"}, o);
  using platform::RegistryRoot;
  const auto key = "Software\\QxFax32\\DrvSetting";
  EXPECT_EQ(platform::registry_get_string(RegistryRoot::CurrentUser, key, "FaxNumber"), "5551234");
  EXPECT_EQ(platform::registry_get_string(RegistryRoot::CurrentUser, key, "UserIniName"), "st.ini");
  EXPECT_EQ(platform::registry_get_string(RegistryRoot::CurrentUser, key, "SourceFileName"), "");
}

}  // namespace
}  // namespace prentis
