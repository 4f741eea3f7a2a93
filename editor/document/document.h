#pragma once
// One open text: its lines (through the line store), the cursor and the view
// of it, its own command line, its margins command and a few mode flags.
// All open documents form a ring; see document_ring.h.
#include <cstdint>
#include <cstdio>
#include <string>

#include "platform/file_stamp.h"

struct LineBlock;

// Bits of Document::flags.
constexpr std::uint32_t DOC_IN_COMMAND_LINE = 0x01;  // the cursor is in the command line
constexpr std::uint32_t DOC_MODIFIED = 0x02;         // modified since the last save
constexpr std::uint32_t DOC_FORM_MODE = 0x04;        // the cursor moves between form fields
constexpr std::uint32_t DOC_VERTICAL_TYPING = 0x08;
constexpr std::uint32_t DOC_GB_CONVERTED = 0x20;     // read as GB text and converted
// The one empty line stands for no text at all (an empty or missing file,
// or every line deleted): it saves as an empty file, and lines pasted
// take its place.
constexpr std::uint32_t DOC_NO_TEXT = 0x40;

constexpr int COMMAND_LINE_WIDTH = 4096;

// The encoding of a document's file. The text is Big5 inside the editor
// whatever the file holds; a save writes it back in the file's encoding.
enum class FileEncoding : std::uint8_t { Big5, Utf8, Gb };

// A number no other document of this run had: an address is reused once a
// document is freed, so lists of documents that outlive a close keep these.
inline std::uint64_t next_document_serial() {
  static std::uint64_t last = 0;
  return ++last;
}

struct Document {
  std::uint64_t serial = next_document_serial();
  Document* prev = nullptr;  // neighbours in the ring of open documents
  Document* next = nullptr;
  std::string name;
  LineBlock* first_block = nullptr;
  LineBlock* current_block = nullptr;
  LineBlock* last_block = nullptr;
  std::FILE* file = nullptr;          // open only while the document is read
  std::int32_t total_bytes = 0;       // sum of used bytes of the blocks
  std::int32_t line_count = 0;
  std::int32_t current_line = 0;      // 0-based
  std::int32_t cursor_column = 0;     // 0-based byte column in the current line
  std::int32_t current_offset = 0;    // offset of the current record in its page
  std::int32_t cursor_row = 0;        // row in the window, 0 = first text row
  std::int32_t cursor_screen_column = 0;  // cursor_column - left_column
  std::int32_t left_column = 0;       // first text column shown
  // The document's own command line: 4096 bytes, blank-filled when empty.
  std::string command_line = std::string(COMMAND_LINE_WIDTH, ' ');
  std::int32_t command_column = 0;
  std::int32_t command_left_column = 0;
  std::uint8_t margins_on = 0;
  std::string margins_command;        // "[set margins l r p]", run when the document becomes current
  // The file as it was read or last saved: a save over a file that no
  // longer matches it asks first, until the user reloads or agrees.
  platform::FileStamp file_stamp;
  // The other program's change the user was last told of ("reload?"):
  // told once, whatever the answer; declining it is no leave to write
  // over that change.
  platform::FileStamp noticed_stamp;
  std::int32_t non_reflow_lines = 0;  // 0, or 1 + the number of leading non-reflow lines
  std::uint32_t flags = 0;
  // How the file is written back: its encoding (a UTF-8 file with its
  // byte-order mark when it had one) and its line ends (LF alone when the
  // file's first line ended so). New documents take the defaults.
  FileEncoding encoding = FileEncoding::Big5;
  bool utf8_bom = false;
  bool lf_line_ends = false;
  // The file's text did not come through Big5 unchanged, or a line was
  // longer than the line limit and was cut: a save never writes over it.
  bool read_only = false;
  // The first line (1-based, of the file) longer than the line limit; 0
  // when none was.
  std::int32_t first_long_line = 0;
  // That line passed the limit only because a TAB expanded to blanks
  // would: the TAB was left out (tab_dropped), or the line was cut in two.
  bool long_line_by_tab = false;
  bool long_line_tab_dropped = false;
  // The first line (1-based) holding bytes a save would drop (a NUL, or a
  // ^Z with more of the file after it); 0 when none did.
  std::int32_t first_dropped_line = 0;

  bool is_work_document() const { return !name.empty() && name[0] == '.'; }
};
