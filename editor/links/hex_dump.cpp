#include "editor/links/hex_dump.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "common/big5.h"
#include "editor/command/arguments.h"
#include "editor/command/command_handlers.h"
#include "editor/core/errors.h"
#include "editor/core/messages.h"
#include "editor/document/output_line.h"
#include "editor/document/document.h"
#include "editor/links/document_commands.h"
#include "platform/regular_file.h"
#include "platform/paths.h"

namespace {

constexpr std::size_t CHUNK_SIZE = 16384;
constexpr int ROW_LENGTH = 80;
const char* const HEADING = "           00 01 02 03 04 05 06 07-08 09 0A 0B 0C 0D 0E 0F   0123456789ABCDEF";
const char* const RULE = "           -----------------------------------------------   ----------------";

// One dump's running state; every dump starts from a fresh one, so a
// second dump of a file gives the same rows as the first.
struct DumpState {
  Document* doc = nullptr;
  unsigned long address = 0;
  bool trail_shown_early = false;  // the first byte of this row went up a row with its lead byte
  bool first_header = true;
  int report_lines = 0;
};

bool emit_dump_line(DumpState& s, const char* text) {
  if (!s.doc) {
    if (s.report_lines >= REPORT_LINE_LIMIT) return false;
    ++s.report_lines;
  }
  append_output_line(s.doc, text);
  return true;
}

bool write_dump_header(DumpState& s) {
  // A fresh work document already holds one empty line: it serves as the
  // empty line before the first heading.
  const bool reuse_empty = s.first_header && s.doc && s.doc->line_count == 1;
  s.first_header = false;
  if (!reuse_empty && !emit_dump_line(s, "")) return false;
  return emit_dump_line(s, HEADING) && emit_dump_line(s, RULE);
}

char shown_byte(unsigned char b) {
  return b == 0 || b == '\t' || b == '\n' || b == '\r' || b == 0x1A ? '.' : static_cast<char>(b);
}

// One row of up to 16 bytes; next is the byte after them (EOF at the end
// of the file). 1: more rows may follow; 0: this was the last row of the
// data; -1: the report text took no more.
int dump_row(DumpState& s, const unsigned char* bytes, std::size_t n, int next, bool last_data) {
  if (s.address % 256 == 0 && !write_dump_header(s)) return -1;
  char row[ROW_LENGTH];
  std::memset(row, ' ', ROW_LENGTH - 1);
  row[ROW_LENGTH - 1] = 0;
  char address[16];
  std::snprintf(address, sizeof address, "%9lX", s.address & 0xFFFFFFFFFul);
  std::memcpy(row, address, 9);
  row[34] = '-';
  bool pending_trail = s.trail_shown_early;
  s.trail_shown_early = false;
  for (std::size_t i = 0; i < n; ++i) {
    std::snprintf(row + 11 + 3 * i, 3, "%02X", bytes[i]);
    row[13 + 3 * i] = ' ';
    if (i == 0 && pending_trail) {
      pending_trail = false;  // shown with its lead byte on the row above
      continue;
    }
    if (pending_trail) {
      row[61 + i] = shown_byte(bytes[i]);
      pending_trail = false;
      continue;
    }
    row[61 + i] = shown_byte(bytes[i]);
    if (!big5::is_lead(bytes[i])) continue;
    if (i + 1 < n) {
      pending_trail = big5::is_trail(bytes[i + 1]);
    } else if (i == 15) {
      // The character's trail byte begins the next row: show it here.
      if (next != EOF && big5::is_trail(static_cast<unsigned char>(next))) {
        row[77] = shown_byte(static_cast<unsigned char>(next));
        s.trail_shown_early = true;
      }
    }
  }
  row[34] = '-';  // the byte loop wrote blanks after each pair
  s.address += n;
  if (!emit_dump_line(s, row)) return -1;
  return n < 16 && last_data ? 0 : 1;
}

long file_size(std::FILE* f) {
  const long here = std::ftell(f);
  if (here < 0 || std::fseek(f, 0, SEEK_END) != 0) return 0;
  const long size = std::ftell(f);
  std::fseek(f, here, SEEK_SET);
  return size < 0 ? 0 : size;
}

}  // namespace

void hex_dump_stream(std::FILE* file, Document* doc) {
  DumpState s;
  s.doc = doc;
  const long total = file_size(file);
  std::vector<unsigned char> chunk(CHUNK_SIZE);
  int row_number = 0;
  for (;;) {
    const std::size_t got = std::fread(chunk.data(), 1, CHUNK_SIZE, file);
    const bool last_chunk = got < CHUNK_SIZE;
    std::size_t at = 0;
    int r = 1;
    do {
      if (doc && row_number % 16 == 0) {
        if (check_user_break() != 0) return;  // the rows so far stay
        char progress[80];
        const long done = total > 0 ? static_cast<long>(s.address * 100 / static_cast<unsigned long>(total)) : 100;
        std::snprintf(progress, sizeof progress, "Doing %ld%c ...(Ctrl-Break to stop)", done, '%');
        show_progress_text(0, progress);
      }
      const std::size_t n = std::min<std::size_t>(16, got - at);
      // A full chunk ends on a row boundary, so a short row is the last.
      int next = EOF;
      if (at + n < got) {
        next = chunk[at + n];
      } else if (!last_chunk) {
        next = std::fgetc(file);
        if (next != EOF) std::ungetc(next, file);
      }
      r = dump_row(s, chunk.data() + at, n, next, last_chunk);
      ++row_number;
      at += n;
      if (r < 0) return;
    } while (at < got && r > 0);
    if (last_chunk || got == 0) break;
    if (std::feof(file)) break;
    // A full chunk that happened to end the file still needs no empty row.
    const int next = std::fgetc(file);
    if (next == EOF) break;
    std::ungetc(next, file);
  }
}

int dump_file(std::string_view name) {
  if (name.empty()) return 0;
  clear_message_line();
  std::FILE* file = platform::fopen_regular_file(platform::name_to_system(name));
  if (!file) return 0;
  Document* doc = open_fresh_document(".DUMP->" + std::string(name));
  if (!doc) {
    std::fclose(file);
    return 0;
  }
  hex_dump_stream(file, doc);
  std::fclose(file);
  clear_message_line();
  cmd_top(nullptr, -1);
  return 1;
}

int cmd_dump(const char*, int) {
  const ArgumentFrame* f = current_arguments;
  if (!f || !f->words[ARGUMENT_REST] || f->lengths[ARGUMENT_REST] <= 0) return 0;
  std::string_view name(f->words[ARGUMENT_REST], static_cast<std::size_t>(f->lengths[ARGUMENT_REST]));
  while (!name.empty() && name.back() == ' ') name.remove_suffix(1);
  if (name.size() >= 2 && name.front() == '"' && name.back() == '"') name = name.substr(1, name.size() - 2);
  dump_file(name);
  return 0;
}
