// Files a document makes the reader open: the document itself and its
// header and footer files are read only as plain files of bounded size, in
// spool mode only from the allowed folders, and header and footer files
// that lead back to themselves fail the job instead of growing without end.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "document_files.h"
#include "layout_doc.h"

namespace prentis {
namespace {

namespace fs = std::filesystem;

// The texts of a page's regions of one type, in order.
std::vector<std::string> texts_of(const PrintPage& page, RegionType type) {
  std::vector<std::string> out;
  for (const auto& region : page.regions) {
    if (region->type != type) continue;
    for (const auto& line : region->lines)
      for (const auto& e : line->elements)
        if (e->kind == TokenKind::Ascii) out.push_back(static_cast<const TextRun&>(*e).text);
  }
  return out;
}

int regions_of(const PrintPage& page, RegionType type) {
  int n = 0;
  for (const auto& region : page.regions) n += region->type == type;
  return n;
}

class DocumentFiles : public ::testing::Test {
 protected:
  DocumentFiles() : dir(fs::temp_directory_path() / ("prentis-files-" + std::to_string(::getpid()))) {
    fs::remove_all(dir);
    fs::create_directories(dir);
  }
  ~DocumentFiles() override { fs::remove_all(dir); }

  std::string write(const std::string& name, const std::string& bytes) {
    const fs::path p = dir / name;
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << bytes;
    return p.string();
  }
  bool read_as(const std::string& name, const std::string& bytes) {
    d.doc.delete_pages();
    d.error.clear();
    return d.doc.read_print_document(write(name, bytes));
  }
  // A document of `pages` pages after the first line.
  static std::string pages_after(const std::string& first_line, int pages) {
    std::string text = first_line + "\r\n";
    for (int i = 1; i <= pages; ++i) text += "page" + std::to_string(i) + (i < pages ? "\f" : "") + "\r\n";
    return text;
  }

  fs::path dir;
  testing::LayoutDoc d;
};

// A document's full name is its name from the root without dots and
// doubled slashes, whether the name was full already or not.
TEST(FullName, IsTheNameFromTheRootWithoutDots) {
  for (const std::string name : {"/a/b.txt", "/a", "/", "//a", "/a//b", "/a/./b", "/a/../b", "/a/b/", "/a/b/.",
                                 "/a/b/..", "/.", "/..", "/.a/..b/c.", "/a/...", "b.txt", "./b.txt", "../a/b",
                                 "a//b/", ""}) {
    std::error_code ec;
    const fs::path absolute = fs::absolute(name, ec);
    EXPECT_EQ(full_name(name), ec ? name : absolute.lexically_normal().string()) << name;
  }
}

TEST_F(DocumentFiles, HeaderFilesThatLeadBackToThemselvesFailTheJob) {
  const std::string doc = (dir / "doc.txt").string();
  const std::string h = (dir / "h.txt").string(), f = (dir / "f.txt").string();
  const struct {
    const char* name;
    std::string header, footer;  // contents of h.txt and f.txt
    std::string document;        // its first line
  } cases[] = {
      {"the document as its own header", "", "", "~[UF;" + doc + "];"},
      {"a header naming itself", "~[UF;" + h + "];H", "", "~[UF;" + h + "];"},
      {"a header naming itself by another name", "~[UF;" + (dir / "." / "h.txt").string() + "];H", "",
       "~[UF;" + h + "];"},
      {"a header and a footer naming each other", "~[DF;" + f + "];H", "~[UF;" + h + "];F",
       "~[UF;" + h + "];"},
      {"a footer naming the document", "", "~[DF;" + doc + "];F", "~[DF;" + f + "];"},
  };
  for (const auto& c : cases) {
    write("h.txt", c.header);
    write("f.txt", c.footer);
    EXPECT_FALSE(read_as("doc.txt", pages_after(c.document, 3))) << c.name;
    EXPECT_NE(d.error.find("leads back to itself or to the document"), std::string::npos)
        << c.name << ": " << d.error;
    EXPECT_LE(d.doc.templates.size(), 4u) << c.name;
  }
}

TEST_F(DocumentFiles, HeaderFilesMayNameFurtherOnesOnce) {
  // A letterhead file that also sets the footer: on every page one header
  // and one footer, however many pages there are.
  const std::string footer = write("foot.txt", "F\r\n");
  const std::string header = write("head.txt", "~[DF;" + footer + "];H\r\n");
  ASSERT_TRUE(read_as("doc.txt", pages_after("~[UF;" + header + "];", 5))) << d.error;
  ASSERT_EQ(d.doc.pages.size(), 5u);
  for (const auto& page : d.doc.pages) {
    EXPECT_EQ(regions_of(*page, RegionType::Header), 1);
    EXPECT_EQ(regions_of(*page, RegionType::Footer), 1);
    EXPECT_EQ(texts_of(*page, RegionType::Header), std::vector<std::string>{"H"});
    EXPECT_EQ(texts_of(*page, RegionType::Footer), std::vector<std::string>{"F"});
  }
  EXPECT_EQ(d.doc.templates.size(), 3u) << "the body, the header and the footer";

  // A chain of distinct files, each naming the next, stops at the limit.
  for (int i = 1; i <= kMaxHeaderNesting + 3; ++i) {
    const std::string kind = i % 2 ? "DF" : "UF";
    write("chain" + std::to_string(i) + ".txt",
          "~[" + kind + ";" + (dir / ("chain" + std::to_string(i + 1) + ".txt")).string() + "];C\r\n");
  }
  EXPECT_FALSE(read_as("doc.txt", pages_after("~[UF;" + (dir / "chain1.txt").string() + "];", 12)));
  EXPECT_NE(d.error.find("nested more than"), std::string::npos) << d.error;
}

TEST_F(DocumentFiles, OnlyPlainFilesOfBoundedSizeAreRead) {
  ASSERT_EQ(::mkfifo((dir / "pipe").c_str(), 0600), 0);
  fs::create_directories(dir / "folder");
  {
    std::ofstream big(dir / "big.txt", std::ios::binary);
    big << "x\r\n";
  }
  fs::resize_file(dir / "big.txt", kMaxDocumentBytes + 1);
  const struct {
    std::string name;
    const char* reason;
  } refused[] = {
      {"/dev/zero", "not a regular file"},
      {(dir / "pipe").string(), "not a regular file"},
      {(dir / "folder").string(), "is a folder"},
      {(dir / "big.txt").string(), "larger than"},
  };
  for (const auto& r : refused) {
    // As a header or footer file: the job fails with the reason.
    for (const char* group : {"UF", "DF"}) {
      EXPECT_FALSE(read_as("doc.txt", std::string("~[") + group + ";" + r.name + "];body\r\n")) << r.name;
      EXPECT_NE(d.error.find(r.reason), std::string::npos) << r.name << ": " << d.error;
    }
    // As the document.
    d.doc.delete_pages();
    d.error.clear();
    EXPECT_FALSE(d.doc.read_print_document(r.name)) << r.name;
    EXPECT_NE(d.error.find(r.reason), std::string::npos) << r.name << ": " << d.error;
  }
  // A header file that is not there leaves its region empty, as before.
  ASSERT_TRUE(read_as("doc.txt", "~[UF;" + (dir / "none.txt").string() + "];body\r\n")) << d.error;
  EXPECT_TRUE(texts_of(*d.doc.pages[0], RegionType::Header).empty());
}

TEST_F(DocumentFiles, SpooledDocumentsNameFilesOnlyInTheAllowedFolders) {
  const fs::path spool = dir / "spool", outside = dir / "private";
  write("private/secret.txt", "SECRET\r\n");
  write("spool/head.txt", "HEAD\r\n");
  fs::create_symlink(outside / "secret.txt", spool / "link.txt");
  // The settings folder holds the user's INI files (addresses, passwords,
  // the FTP key): no spooled document may print them.
  const char* home = std::getenv("SCRIVANE_HOME");
  const std::string saved_home = home ? home : "";
  ::setenv("SCRIVANE_HOME", (dir / "home").c_str(), 1);
  const std::string settings_ini = write("home/private_settings.ini", "Password=secret\r\n");
  d.options.spool_mode = true;
  d.options.spool_folder = spool.string() + "/";
  const struct {
    std::string header;
    bool allowed;
  } cases[] = {
      {(spool / "head.txt").string(), true},
      {(outside / "secret.txt").string(), false},
      {(spool / ".." / "private" / "secret.txt").string(), false},
      {(spool / "link.txt").string(), false},
      {settings_ini, false},
  };
  for (const auto& c : cases) {
    const bool read = read_as("spool/doc.txt", "~[UF;" + c.header + "];body\r\n");
    EXPECT_EQ(read, c.allowed) << c.header << ": " << d.error;
    if (c.allowed) {
      EXPECT_EQ(texts_of(*d.doc.pages[0], RegionType::Header), std::vector<std::string>{"HEAD"});
    } else {
      EXPECT_NE(d.error.find("outside the spool folder"), std::string::npos) << d.error;
    }
  }
  if (home) ::setenv("SCRIVANE_HOME", saved_home.c_str(), 1);
  else ::unsetenv("SCRIVANE_HOME");
  // The spooled document itself: a link in the spool folder to a file
  // outside it is not printed.
  d.doc.delete_pages();
  d.error.clear();
  EXPECT_FALSE(d.doc.read_print_document((spool / "link.txt").string()));
  EXPECT_NE(d.error.find("outside the spool folder"), std::string::npos) << d.error;

  // Outside spool mode any readable header file is used.
  d.options.spool_mode = false;
  ASSERT_TRUE(read_as("doc.txt", "~[UF;" + (outside / "secret.txt").string() + "];body\r\n")) << d.error;
  EXPECT_EQ(texts_of(*d.doc.pages[0], RegionType::Header), std::vector<std::string>{"SECRET"});
}

}  // namespace
}  // namespace prentis
