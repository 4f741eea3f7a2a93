#include "editor/links/file_type.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "editor/document/current_line.h"
#include "editor/document/document.h"
#include "editor/document/document_file.h"
#include "editor/document/line_store.h"
#include "editor/core/host.h"
#include "platform/paths.h"
#include "platform/process.h"
#include "platform/regular_file.h"

namespace {

constexpr std::size_t TEXT_SAMPLE = 8192;
constexpr unsigned char CTRL_Z = 26;

bool begins_with_utf16_mark(const unsigned char* bytes, std::size_t n) {
  return n >= 2 && ((bytes[0] == 0xFF && bytes[1] == 0xFE) || (bytes[0] == 0xFE && bytes[1] == 0xFF));
}

}  // namespace

bool is_text_sample(const unsigned char* bytes, std::size_t n, bool whole) {
  // A UTF-16 byte-order mark makes a UTF-16 file of any length, also one
  // short enough to hold no zero byte: its bytes read as Big5 would be
  // nonsense, and a save would write the nonsense back. (No Big5 or GB
  // text begins so: 0xFF begins no character, and follows none.)
  if (begins_with_utf16_mark(bytes, n)) return false;
  bool crlf = false, control = false;
  for (std::size_t i = 0; i < n; ++i) {
    const unsigned char b = bytes[i];
    // A NUL byte, or a ^Z with more of the file after it, would not come
    // back from a save: such a file is no text, whatever its line ends.
    if (b == 0) return false;
    if (b == CTRL_Z) {
      if (!file_options.ignore_eof && (i + 1 < n || !whole)) return false;
      continue;
    }
    if (b == '\r' && i + 1 < n && bytes[i + 1] == '\n') crlf = true;
    else if (b < 0x20 && b != '\t' && b != '\f' && b != '\n') control = true;
  }
  // A text needs no line end at all: one long line is text too.
  return crlf || !control;
}

std::string why_not_text(const std::string& system_path) {
  std::string why;
  const int fd = platform::open_regular_file(system_path, why);
  if (fd < 0) return std::string();
  unsigned char sample[TEXT_SAMPLE];
  struct stat st {};
  const bool sized = ::fstat(fd, &st) == 0;
  const ssize_t got = ::read(fd, sample, sizeof sample);
  ::close(fd);
  if (got <= 0) return std::string();
  const auto n = static_cast<std::size_t>(got);
  if (is_text_sample(sample, n, sized && st.st_size <= got)) return std::string();
  if (begins_with_utf16_mark(sample, n)) return "UTF-16 text";
  const std::string_view bytes(reinterpret_cast<const char*>(sample), n);
  if (bytes.find('\0') != std::string_view::npos) return "NUL bytes: UTF-16 or binary";
  if (bytes.find(static_cast<char>(CTRL_Z)) != std::string_view::npos) return "an end-of-file mark (^Z) before its end";
  if (bytes.find('\n') == std::string_view::npos && bytes.find('\r') != std::string_view::npos) return "line ends of CR alone";
  return "control characters";
}

bool is_text_file(std::FILE* stream, long long size, TextFileForm& form) {
  form = TextFileForm{};
  std::vector<unsigned char> sample(static_cast<std::size_t>(std::clamp<long long>(size, 0, TEXT_SAMPLE)));
  const std::size_t got = std::fread(sample.data(), 1, sample.size(), stream);
  std::rewind(stream);
  const bool text = is_text_sample(sample.data(), got, static_cast<long long>(got) >= size);
  if (text) form = text_file_form(sample.data(), got);
  return text;
}

TextProbe probe_text_file(const std::string& system_path, long long size, TextFileForm& form) {
  std::string why;
  const int fd = platform::open_regular_file(system_path, why);
  std::FILE* probe = fd >= 0 ? ::fdopen(fd, "rb") : nullptr;
  if (!probe) {
    if (fd >= 0) ::close(fd);
    return TextProbe::Unreadable;
  }
  const bool text = is_text_file(probe, size, form);
  std::fclose(probe);
  return text ? TextProbe::Text : TextProbe::NotText;
}

bool is_text_file(std::FILE* stream, long long size, bool& gb) {
  TextFileForm form;
  const bool text = is_text_file(stream, size, form);
  gb = form.encoding == FileEncoding::Gb;
  return text;
}

int looks_like_program_text(Document& doc, std::string_view name) {
  const std::size_t dot = name.rfind('.');
  if (dot != std::string_view::npos && name.find('/', dot) == std::string_view::npos) {
    const std::string_view ext = name.substr(dot + 1);
    for (const char* e : {"C", "CPP", "JAVA", "PRO", "M2D", "H", "ASM", "BAT", "HTM", "PHTM"})
      if (platform::equals_ignore_case(ext, e)) return 1;
  }
  const int keep = doc.current_line;
  int count = 0;
  int result = 0;
  for (int line = 0; line < 26 && line < doc.line_count && !result; ++line) {
    if (seek_line(doc, line) != 0) break;
    const unsigned char* r = current_record(doc);
    if (!r) break;
    const unsigned char* t = LineRecord::text(r);
    const int n = LineRecord::read(r).length;
    for (int i = 0; i < n; ++i) {
      if (t[i] & 0x80) {
        ++i;  // both bytes of a Big5 character
        continue;
      }
      if (std::strchr(";()[]#=\\", t[i]) && t[i] != 0 && ++count >= 20) {
        result = 1;
        break;
      }
    }
  }
  seek_line(doc, keep);
  return result;
}

bool open_in_hex_editor(std::string_view name) {
  if (!editor_host().can_ask_user()) return false;
  const std::filesystem::path program = platform::companion_program("octrune");
  editor_host().start_program({program.string(), platform::name_to_system(name)});
  return true;
}
