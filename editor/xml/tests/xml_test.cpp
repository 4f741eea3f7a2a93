// The XML engine through its commands: files read and written back byte for
// byte, the queries of the path language, loops, edits, [endtag], and the
// errors a macro sees in %Error and a typed command sees in a box.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "common/testing/big5_round_trip.h"
#include "editor/core/messages.h"
#include "editor/core/system_variables.h"
#include "editor/command/variables.h"
#include "editor/session/startup.h"
#include "editor/tests/engine_fixture.h"
#include "editor/xml/big5_text.h"
#include "editor/xml/xml_engine.h"
#include "editor/xml/xml_path.h"
#include "editor/xml/xml_tree.h"

namespace fs = std::filesystem;

namespace {

std::string read(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

class Xml : public EngineTest {
 protected:
  void SetUp() override {
    work_ = fs::temp_directory_path() / ("scrivane_xml_" + std::to_string(::getpid()));
    fs::remove_all(work_);
    fs::create_directories(work_);
    old_cwd_ = fs::current_path();
    fs::current_path(work_);
    EngineTest::SetUp();
    open_document_lines("t.txt", {""});
  }
  void TearDown() override {
    EngineTest::TearDown();
    fs::current_path(old_cwd_);
    fs::remove_all(work_);
  }
  // Writes a file from UTF-8 text as Big5.
  std::string file(const std::string& name, const std::string& utf8) {
    std::ofstream(work_ / name, std::ios::binary) << b5(utf8);
    return (work_ / name).string();
  }
  std::string string_result() { return command_results.string_value; }
  int error_flag() { return command_results.error; }
  std::string variable(const char* name) {
    const VariableRef* v = lookup_variable(name);
    if (!v) return "?";
    return v->is_text() ? std::string(v->value, static_cast<std::size_t>(v->value_length)) : std::to_string(v->number);
  }
  // Runs one command as if typed on the command line and ended with Enter.
  int typed(const std::string& macro) {
    command_from_keyboard = true;
    const int e = run(macro);
    command_from_keyboard = false;
    return e;
  }
  fs::path work_, old_cwd_;
};

const char* const kPrinters =
    "<?xml version=\"1.0\" encoding=\"Big5\"?>\r\n"
    "<printers>\r\n"
    "   <printer name=\"A\" class=\"x\">\r\n"
    "      <paper>A4</paper>\r\n"
    "   </printer>\r\n"
    "   <printer name=\"B\">\r\n"
    "      <paper>B5</paper>\r\n"
    "      <紙匣>上層 > 下層</紙匣>\r\n"
    "   </printer>\r\n"
    "   <printer name='C' wide>\r\n"
    "      <paper>A3</paper>\r\n"
    "      <note/>\r\n"
    "   </printer>\r\n"
    "   <printer name=D paper=\"attr\">\r\n"
    "      <paper>Letter</paper>\r\n"
    "   </printer>\r\n"
    "</printers>\r\n";

TEST_F(Xml, FilesInTheWritersFormRoundTripByteForByte) {
  const std::string fixtures[] = {
      kPrinters,
      "<?xml version=\"1.0\"?>\r\n<!DOCTYPE note SYSTEM \"note.dtd\">\r\n<!-- kept in the prolog -->\r\n"
      "<note date=\"2020-01-01\">\r\n   <to>Tove</to>\r\n   <body>Don't forget me this weekend!</body>\r\n</note>\r\n",
      "<HTML>\r\n   <body>\r\n      <p>第一段</p>\r\n      <br>\r\n      <img src=a.gif>\r\n      <hr/>\r\n   </body>\r\n</HTML>\r\n",
  };
  int n = 0;
  for (const std::string& text : fixtures) {
    const std::string in = file("in" + std::to_string(n) + ".xml", text);
    const std::string out = (work_ / ("out" + std::to_string(n) + ".xml")).string();
    ASSERT_EQ(run("[xml.load " + in + "][xml.save " + out + "]"), 0);
    EXPECT_EQ(error_flag(), 0) << n;
    EXPECT_EQ(read(out), b5(text)) << n;
    // Written back over itself, the file stays the same too.
    ASSERT_EQ(run("[xml.load " + out + "][xml.save]"), 0);
    EXPECT_EQ(read(out), b5(text)) << n;
    ++n;
  }
}

// Every Big5 code, bytes that begin no character and a half character
// before the closing tag or the closing quote, as element text and as an
// attribute value: read and written back byte for byte.
TEST_F(Xml, EveryBig5CodeComesBackInTextAndAttributes) {
  std::string text = "<?xml version=\"1.0\" encoding=\"Big5\"?>\r\n<t>\r\n";
  for (const std::string& line : testing_support::big5_round_trip_lines())
    text += "   <l>" + line + "</l>\r\n   <a v=\"" + line + "\"/>\r\n";
  text += "</t>\r\n";
  const fs::path in = work_ / "all.xml";
  std::ofstream(in, std::ios::binary) << text;
  const std::string out = (work_ / "all_out.xml").string();
  ASSERT_EQ(run("[xml.load " + in.string() + "][xml.save " + out + "]"), 0);
  EXPECT_EQ(error_flag(), 0);
  EXPECT_TRUE(read(out) == text) << read(out).substr(read(out).size() > 400 ? read(out).size() - 400 : 0);
}

TEST_F(Xml, QueriesOfThePathLanguage) {
  const std::string f = file("p.xml", kPrinters);
  ASSERT_EQ(run("[xml.load " + f + "]"), 0);
  EXPECT_EQ(variable("%XmlCur"), "printers") << "after a load the root is current";
  const struct {
    std::string query;
    std::string result;
  } cases[] = {
      {"[xml.get printer(name==\"B\")/paper]", "B5"},
      {"[xml.get printer(name==\"C\")/paper]", "A3"},          // single quotes in the file
      {"[xml.get printer(name==\"D\")/paper]", "attr"},        // the attribute before the child
      {"[xml.get printer(name==\"B\")/paper]", "B5"},
      {"[xml.get printer/paper]", "A4"},                       // the first printer
      {"[xml.get printer(name==\"B\")/paper]", "B5"},
      {"[xml.get printer(name==\"D\"&&paper==\"attr\")/paper]", "attr"},
      {"[xml.get printer(paper==\"attr\")/paper]", "attr"},
      {"[xml.get printer/class]", "x"},                        // quotes stripped
      {"[xml.get printer(name==\"B\")/" + b5("紙匣") + "]", b5("上層 > 下層")},
      {"[xml.get printer(name==\"Z\")/paper]", "NULL"},
      {"[xml.get printer(name==\"C\")/wide]", "NULL"},         // an attribute without value
      {"[xml.get nothing]", "NULL"},
  };
  for (const auto& c : cases) {
    ASSERT_EQ(run(c.query), 0) << c.query;
    EXPECT_EQ(string_result(), c.result) << c.query;
  }
  ASSERT_EQ(run("[xml.locate printer(name==\"D\")/paper]"), 0);
  EXPECT_EQ(string_result(), "\"attr\"") << "locate keeps the quotes";
  // Moving from node to node.
  ASSERT_EQ(run("[xml.root][xml.getchild]"), 0);
  EXPECT_EQ(string_result(), "printer");
  ASSERT_EQ(run("[xml.getnext]"), 0);
  EXPECT_EQ(variable("%XmlCur"), "printer");
  EXPECT_EQ(variable("%XmlChild"), "paper");
  EXPECT_EQ(variable("%XmlParent"), "printers");
  ASSERT_EQ(run("[xml.getparent]"), 0);
  EXPECT_EQ(string_result(), "printers");
  ASSERT_EQ(run("[xml.getparent]"), 0);
  EXPECT_EQ(string_result(), "NULL");
  EXPECT_EQ(variable("%XmlCur"), "NULL");
  EXPECT_EQ(variable("%XmlRoot"), "printers");
  // Locate reports in %Error.
  ASSERT_EQ(run("[xml.locate printer(name==\"Q\")]"), 0);
  EXPECT_EQ(error_flag(), 1);
  ASSERT_EQ(run("[xml.locate printer(name==\"A\")]"), 0);
  EXPECT_EQ(error_flag(), 0);
}

TEST_F(Xml, CountAndRepeatWalkTheMatchingElements) {
  const std::string f = file("p.xml", kPrinters);
  ASSERT_EQ(run("[xml.load " + f + "][xml.count printer]"), 0);
  EXPECT_EQ(variable("%iXmlCount"), "4");
  ASSERT_EQ(run("[xml.count nothing]"), 0);
  EXPECT_EQ(variable("%iXmlCount"), "0");
  ASSERT_EQ(run("[%t=''][xml.repeat printer][xml.get paper][%t='%t%String,'][end]"), 0);
  EXPECT_EQ(variable("%t"), "A4,B5,A3,attr,") << "inside the loop paths start at the loop's printer";
  EXPECT_EQ(variable("%XmlCur"), "NULL");
  ASSERT_EQ(run("[%t=''][xml.repeat printer(name>\"B\")][xml.get paper][%t='%t%String,'][end]"), 0);
  EXPECT_EQ(variable("%t"), "A3,attr,");
  ASSERT_EQ(run("[%t='none'][xml.repeat nothing][%t='ran'][end]"), 0);
  EXPECT_EQ(variable("%t"), "none");
  // Loops nest.
  ASSERT_EQ(run("[%n=0][xml.repeat printer][xml.repeat paper][%n=%n+1][end][end]"), 0);
  EXPECT_EQ(variable("%n"), "4");
  EXPECT_EQ(run("[xml.repeat]"), ERR_BAD_REPEAT_COUNT);
}

TEST_F(Xml, ReaderEdgeCases) {
  // Text over two lines of ASCII words is joined with one blank; text after
  // attributes keeps its ">".
  std::string f = file("a.xml", "<r>\r\n<a>  one\r\n   two  </a>\r\n<b k=\"v\">x > y</b>\r\n</r>\r\n");
  ASSERT_EQ(run("[xml.load " + f + "][xml.get a]"), 0);
  EXPECT_EQ(string_result(), "one two");
  ASSERT_EQ(run("[xml.get b]"), 0);
  EXPECT_EQ(string_result(), "x > y");
  // Lines ended by LF alone keep their last character, also the file's last.
  f = file("lf.xml", "<r>\n<a>abc</a>\n<b>def</b>\n</r>");
  ASSERT_EQ(run("[xml.load " + f + "][xml.get a]"), 0);
  EXPECT_EQ(error_flag(), 0);
  EXPECT_EQ(string_result(), "abc");
  ASSERT_EQ(run("[xml.get b]"), 0);
  EXPECT_EQ(string_result(), "def");
  // Under an HTML root a br without closing tag takes no children; in XML
  // the same markup is a nesting error at the parent's closing tag.
  f = file("h.html", "<html>\r\n<p>a<br>\r\n<b>x</b>\r\n</p>\r\n</html>\r\n");
  ASSERT_EQ(run("[xml.load " + f + "][xml.locate p][xml.getchild]"), 0);
  EXPECT_EQ(string_result(), "br");
  ASSERT_EQ(run("[xml.getnext]"), 0);
  EXPECT_EQ(string_result(), "b");
  f = file("h.xml", "<root>\r\n<p>a<br>\r\n<b>x</b>\r\n</p>\r\n</root>\r\n");
  ASSERT_EQ(run("[xml.load " + f + "]"), 0);
  EXPECT_EQ(xml_engine.error_code, 1003);
  EXPECT_EQ(error_flag(), 1);
  // "/" before ">" takes no children, also under an HTML root.
  f = file("e.html", "<HTML>\r\n<p/>\r\n<b>x</b>\r\n</HTML>\r\n");
  ASSERT_EQ(run("[xml.load " + f + "][xml.locate p][xml.getnext]"), 0);
  EXPECT_EQ(string_result(), "b");
  // A DOCTYPE that ends right after the root's name finds the root on a
  // later line that opens it with attributes.
  f = file("d.xml", "<?xml version=\"1.0\"?>\r\n<!DOCTYPE note>\r\n<note lang=\"zh\">\r\n<to>x</to>\r\n</note>\r\n");
  ASSERT_EQ(run("[xml.load " + f + "]"), 0);
  EXPECT_EQ(error_flag(), 0);
  EXPECT_EQ(variable("%XmlRoot"), "note");
  ASSERT_EQ(run("[xml.get note/lang]"), 0);
  EXPECT_EQ(string_result(), "zh");
  // Big5 names and texts stay whole, also a trail byte that is "\" or "|".
  f = file("big5.xml", "<設定>\r\n   <許功蓋>功能|許</許功蓋>\r\n</設定>\r\n");
  ASSERT_EQ(run("[xml.load " + f + "][xml.get " + b5("許功蓋") + "]"), 0);
  EXPECT_EQ(string_result(), b5("功能|許"));
}

TEST_F(Xml, EditsWriteBackAsTheyReadBack) {
  const std::string f = file("p.xml", "<r>\r\n   <e/>\r\n   <s>x</s>\r\n</r>\r\n");
  ASSERT_EQ(run("[xml.load " + f + "][xml.locate e][xml.insert /CHILD /TAG=x /CONTENT=1][xml.save]"), 0);
  EXPECT_EQ(read(f), "<r>\r\n   <e>\r\n      <x>1</x>\r\n   </e>\r\n   <s>x</s>\r\n</r>\r\n");
  ASSERT_EQ(run("[xml.locate s][xml.insert /Attr /Tag=w /Content=2.5][xml.locate s/w][xml.add 3.25]"), 0);
  ASSERT_EQ(run("[xml.locate s][xml.insert /NEXT /TAG=t /CONTENT=a b][xml.locate s][xml.copy s2]"), 0);
  ASSERT_EQ(run("[xml.locate s2][xml.replace y][xml.locate s2][xml.replace /NAME s3][xml.save]"), 0);
  EXPECT_EQ(read(f),
            "<r>\r\n   <e>\r\n      <x>1</x>\r\n   </e>\r\n   <s w=\"3.25\">x</s>\r\n   <s3 w=\"3.25\">y</s3>\r\n"
            "   <t>a b</t>\r\n</r>\r\n");
  ASSERT_EQ(run("[xml.delete s3/w][xml.delete t][xml.save]"), 0);
  EXPECT_EQ(read(f), "<r>\r\n   <e>\r\n      <x>1</x>\r\n   </e>\r\n   <s w=\"3.25\">x</s>\r\n   <s3>y</s3>\r\n</r>\r\n");
  ASSERT_EQ(run("[xml.delete nothing]"), 0);
  EXPECT_EQ(error_flag(), 1);
  // A value the file could not read back is refused, an error that stops
  // the macro, and changes nothing.
  EXPECT_EQ(run("[xml.locate s][xml.replace \"a\tb\"][xml.replace y]"), ERR_BAD_COMMAND);
  EXPECT_EQ(error_flag(), 1);
  EXPECT_EQ(run("[xml.locate s][xml.insert /NEXT /CONTENT=x]"), ERR_BAD_COMMAND);
  EXPECT_EQ(error_flag(), 1) << "an element needs a name";
  ASSERT_EQ(run("[xml.get s]"), 0);
  EXPECT_EQ(string_result(), "x");
  // A blank in an attribute value gets quotes, so the whole value reads back.
  ASSERT_EQ(run("[xml.locate s][xml.insert /ATTR /TAG=q /CONTENT=a b][xml.save][xml.load " + f + "][xml.get s/q]"), 0);
  EXPECT_EQ(string_result(), "a b");
  // The root deleted, the document has no tree.
  ASSERT_EQ(run("[xml.delete r][xml.get s]"), 0);
  EXPECT_EQ(xml_engine.error_code, 1004);
}

// A value holding "&", "<", ">" or quotes is written with the predefined
// entities, so the file stays XML, and reads back as it was given, in a
// text, in an attribute and in a condition.
TEST_F(Xml, MarkupCharactersInValuesAreWrittenAsEntitiesAndReadBackAsGiven) {
  const struct {
    const char* value;
    const char* attribute;  // as written
    const char* text;
  } cases[] = {
      {"a&c", "\"a&amp;c\"", "a&amp;c"},
      {"a<b", "\"a&lt;b\"", "a&lt;b"},
      {"x>y", "\"x&gt;y\"", "x&gt;y"},
      {"6\"0", "'6\"0'", "6\"0"},
      {"a'b\"c", "\"a'b&quot;c\"", "a'b\"c"},
      {"&amp;", "\"&amp;amp;\"", "&amp;amp;"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    const std::string f = file("v.xml", "<r>\r\n   <s w=\"1\">x</s>\r\n</r>\r\n");
    const std::string v = c.value;
    ASSERT_EQ(run("[xml.load " + f + "][xml.get s/w][xml.replace " + v + "][xml.locate s][xml.replace " + v +
                  "][xml.save]"),
              0);
    EXPECT_EQ(read(f), "<r>\r\n   <s w=" + std::string(c.attribute) + ">" + c.text + "</s>\r\n</r>\r\n");
    ASSERT_EQ(run("[xml.load " + f + "][xml.get s/w]"), 0);
    EXPECT_EQ(string_result(), v);
    ASSERT_EQ(run("[xml.get s]"), 0);
    EXPECT_EQ(string_result(), v);
  }
  ASSERT_EQ(run("[xml.load " + file("c.xml", "<r>\r\n   <s w=\"a&amp;c\">x</s>\r\n</r>\r\n") +
                "][xml.get s(w==\"a&c\")]"),
            0);
  EXPECT_EQ(string_result(), "x");
  // Typed, a refusal is said in a box.
  ASSERT_EQ(typed("[xml.locate s][xml.replace \"a\tb\"]"), 0);
  ASSERT_EQ(host.boxes.size(), 1u);
  EXPECT_NE(host.boxes[0].find(b5("不能寫入 XML 檔案")), std::string::npos);
}

TEST_F(Xml, AttributeValuesAreWrittenQuotedWhateverSetThem) {
  const std::string f = file("p.xml", "<printers>\r\n   <printer name=\"hp\" dpi=\"300\"/>\r\n</printers>\r\n");
  const std::string out = (work_ / "out.xml").string();
  ASSERT_EQ(run("[xml.load " + f + "][xml.get printer(name==\"hp\")/dpi][xml.replace 600][xml.save " + out + "]"), 0);
  EXPECT_EQ(read(out), "<printers>\r\n   <printer name=\"hp\" dpi=\"600\"/>\r\n</printers>\r\n");
  // A value holding a double quote takes single ones; an empty value and an
  // inserted one get quotes too; the file reads back.
  const struct {
    const char* command;
    const char* written;
  } cases[] = {
      {"[xml.get printer/dpi][xml.replace 6\"0]", "dpi='6\"0'"},
      {"[xml.get printer/dpi][xml.add x]", "dpi=\"x\""},
      {"[xml.locate printer][xml.insert /ATTR /TAG=e /CONTENT=]", "e=\"\""},
  };
  for (const auto& c : cases) {
    ASSERT_EQ(run("[xml.load " + f + "]" + c.command + "[xml.save " + out + "]"), 0) << c.command;
    EXPECT_NE(read(out).find(c.written), std::string::npos) << c.command << "\n" << read(out);
  }
  ASSERT_EQ(run("[xml.load " + out + "][xml.get printer/e]"), 0);
  EXPECT_EQ(string_result(), "");
}

TEST_F(Xml, ErrorsReachMacrosAsCodesAndTypedCommandsAsBoxes) {
  ASSERT_EQ(run("[xml.get a]"), 0);
  EXPECT_EQ(xml_engine.error_code, 1004);
  EXPECT_EQ(string_result(), "NULL");
  EXPECT_TRUE(host.boxes.empty()) << "a macro sees no box";
  ASSERT_EQ(typed("[xml.get a]"), 0);
  ASSERT_EQ(host.boxes.size(), 1u);
  EXPECT_NE(host.boxes[0].find(b5("XML 尚未載入")), std::string::npos);
  ASSERT_EQ(run("[xml.load missing.xml]"), 0);
  EXPECT_EQ(xml_engine.error_code, 1000);
  EXPECT_EQ(error_flag(), 1);
  ASSERT_EQ(run("[xml.load " + file("d.xml", "<!DOCTYPE>\r\n<a></a>\r\n") + "]"), 0);
  EXPECT_EQ(xml_engine.error_code, 1001);
  ASSERT_EQ(run("[xml.load " + file("n.xml", "<?xml version=\"1.0\"?>\r\njust text\r\n") + "]"), 0);
  EXPECT_EQ(xml_engine.error_code, 1002);
  // Named as a user types it (the work folder is current): a long path
  // would push the success text past the message line's width.
  file("g.xml", "<a>\r\n   <b>1</b>\r\n</a>\r\n");
  ASSERT_EQ(typed("[xml.load g.xml]"), 0);
  EXPECT_NE(host.message_line.find(b5("載入成功")), std::string::npos);
  ASSERT_EQ(typed("[xml.get c]"), 0);
  EXPECT_NE(host.boxes.back().find(b5("找不到指定的 Tag <c>")), std::string::npos);
  ASSERT_EQ(typed("[xml.get b]"), 0);
  EXPECT_EQ(host.message_line, "1");
  ASSERT_EQ(typed("[xml.getparent][xml.getparent][xml.replace x]"), 0);
  EXPECT_NE(host.boxes.back().find(b5("[xml.replace] 之前請先用 [xml.locate] 正確定位")), std::string::npos);
  ASSERT_EQ(run("[xml.root][xml.getparent][xml.copy z]"), 0);
  EXPECT_EQ(xml_engine.error_code, 1006);
  EXPECT_EQ(error_flag(), 1);
  EXPECT_EQ(run("[xml.locate a b]"), ERR_BAD_COMMAND);
  EXPECT_EQ(run("[xml.copy]"), ERR_BAD_COMMAND);
  EXPECT_EQ(run("[xml.insert /WHERE]"), ERR_BAD_COMMAND);
  EXPECT_EQ(run("[xml.use other.xml]"), ERR_BAD_COMMAND);
  EXPECT_EQ(run("[xml.use g.xml]"), 0);
}

TEST_F(Xml, PartialTreesAndLongInputsAreRefused) {
  // The load stops at the bad closing tag: what was read stays, but it is
  // never written over a file.
  std::string f = file("bad.xml", "<a>\r\n<b>1</c>\r\n</a>\r\n");
  ASSERT_EQ(run("[xml.load " + f + "][xml.save]"), 0);
  EXPECT_EQ(xml_engine.error_code, 1008);
  EXPECT_EQ(read(f), "<a>\r\n<b>1</c>\r\n</a>\r\n");
  // Text beside child elements, and comments, have no place in the tree.
  for (const char* text : {"<a>lost<b>1</b></a>\r\n", "<a><b>1</b>lost</a>\r\n", "<a>\r\n<!-- c -->\r\n<b>1</b></a>\r\n",
                           "<a>\r\n<b>1</b>\r\n"}) {
    f = file("mixed.xml", text);
    ASSERT_EQ(run("[xml.load " + f + "][xml.get b]"), 0);
    EXPECT_EQ(string_result(), "1") << text;
    ASSERT_EQ(run("[xml.save]"), 0);
    EXPECT_EQ(xml_engine.error_code, 1008) << text;
    EXPECT_EQ(read(f), text);
  }
  // Names, texts and lines beyond the limits reject the file.
  const std::string long_name(70, 'n');
  for (const std::string& text : {"<a><" + long_name + ">1</" + long_name + "></a>\r\n",
                                  "<a><b>" + std::string(70000, 'x') + "</b></a>\r\n",
                                  "<a>\r\n<b>" + std::string(5000, 'x') + "</b>\r\n</a>\r\n"}) {
    f = file("long.xml", text);
    ASSERT_EQ(run("[xml.load " + f + "]"), 0);
    EXPECT_EQ(xml_engine.error_code, 1007);
    EXPECT_EQ(error_flag(), 1);
  }
  // A result longer than %String holds is refused, not cut.
  std::string text = "<a>\r\n<b>";
  for (int i = 0; i < 50; ++i) text += std::string(100, 'y') + "\r\n";
  text += "</b>\r\n</a>\r\n";
  f = file("big.xml", text);
  ASSERT_EQ(run("[xml.load " + f + "]"), 0);
  EXPECT_EQ(error_flag(), 0);
  ASSERT_EQ(run("[xml.get b]"), 0);
  EXPECT_EQ(string_result(), "NULL");
  EXPECT_EQ(xml_engine.error_code, 1007);
}

// Only plain files load, up to the reader's size: a device never ends, a
// FIFO would block, a file beyond the cap is refused without being read.
// Each is an error for the macro; the open document stays.
TEST_F(Xml, DevicesPipesAndHugeFilesAreRefused) {
  ASSERT_EQ(::mkfifo((work_ / "pipe.xml").c_str(), 0600), 0);
  {
    std::ofstream(work_ / "huge.xml", std::ios::binary) << "<a>";
  }
  fs::resize_file(work_ / "huge.xml", XML_FILE_LIMIT + 1);  // sparse: no disk taken
  const struct {
    std::string name;
    int code;
  } cases[] = {
      {"/dev/zero", 1000},
      {(work_ / "pipe.xml").string(), 1000},
      {(work_ / "huge.xml").string(), 1007},
  };
  for (const auto& c : cases) {
    ASSERT_EQ(run("[xml.load " + c.name + "]"), 0) << c.name;
    EXPECT_EQ(xml_engine.error_code, c.code) << c.name;
    EXPECT_EQ(error_flag(), 1) << c.name;
  }
  ASSERT_NE(current_document, nullptr);
  EXPECT_EQ(current_document->name.substr(current_document->name.size() - 5), "t.txt");
  // A file of bare line feeds around its root reads as any other.
  std::string lines = "<a>" + std::string(100000, '\n') + "<b>1</b>" + std::string(100000, '\n') + "</a>";
  const std::string f = file("feeds.xml", lines);
  ASSERT_EQ(run("[xml.load " + f + "][xml.get b]"), 0);
  EXPECT_EQ(string_result(), "1");
  EXPECT_EQ(xml_engine.error_code, 0);
}

TEST_F(Xml, OutlineOfTheTree) {
  const std::string f = file("p.xml", kPrinters);
  ASSERT_EQ(run("[xml.load " + f + "][xml.tree out.tree printer(name==\"C\") /HeadAsTitle]"), 0);
  EXPECT_EQ(read(work_ / "out.tree"), "TITLE=printer (name='C' wide)\r\n  paper ==> A3\r\n  note\r\n");
  ASSERT_EQ(run("[xml.tree]"), 0);
  const std::string all = read(work_ / "tmp.tree");
  EXPECT_EQ(all.substr(0, 33), "printers\r\n  printer (name=\"A\" cla");
}

TEST_F(Xml, EndtagClosesTheNearestOpenElement) {
  Document* doc = open_document_lines("page.html", {"<html>", "<p class=x>text<br>more", "<br/>", "<b>bold</b> and "});
  (void)doc;
  ASSERT_EQ(run("[line 4][end line][endtag]"), 0);
  EXPECT_EQ(document_text(current_document)[3], "<b>bold</b> and </p>");
  ASSERT_EQ(run("[line 2][column 3][endtag]"), 0);
  ASSERT_EQ(host.boxes.size(), 1u);
  EXPECT_NE(host.boxes[0].find(b5("不能插入在tag中")), std::string::npos);
  open_document_lines("plain.txt", {"no tags"});
  ASSERT_EQ(run("[end line][endtag]"), 0);
  EXPECT_NE(host.boxes.back().find(b5("找不到對應的tag")), std::string::npos);
}

}  // namespace

namespace {

// The start-up switch /X=: the file is loaded and its AutoExec runs after
// [autoexec]; a file that does not load is said and runs nothing.
TEST_F(Xml, StartupSwitchRunsTheFilesAutoExec) {
  const std::string f = file("start.xml", "<start>\r\n   <AutoExec>[%x=%x+41]</AutoExec>\r\n</start>\r\n");
  ASSERT_EQ(run("[%x=1]"), 0);
  ASSERT_TRUE(prepare_program_arguments({"/X=" + f}));
  open_startup_files(startup_arguments);
  EXPECT_EQ(variable("%x"), "42");
  EXPECT_EQ(variable("%XmlRoot"), "start");
  EXPECT_TRUE(host.boxes.empty());
  ASSERT_TRUE(prepare_program_arguments({"/X=" + (work_ / "missing.xml").string()}));
  open_startup_files(startup_arguments);
  EXPECT_EQ(variable("%x"), "42");
  ASSERT_EQ(host.boxes.size(), 1u);
  EXPECT_NE(host.boxes[0].find(b5("找不到指定的 XML 檔案")), std::string::npos);
}

}  // namespace
