#include "editor/links/converter_binding.h"
#include "editor/links/command_targets.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "editor/command/arguments.h"
#include "editor/core/errors.h"
#include "editor/core/messages.h"
#include "editor/core/run_outcome.h"
#include "editor/core/system_variables.h"
#include "editor/document/document_ring.h"
#include "editor/document/large_pages.h"
#include "editor/core/host.h"
#include "platform/regular_file.h"
#include "platform/atomic_file.h"
#include "platform/codec.h"
#include "platform/dynlib.h"
#include "platform/folders.h"
#include "platform/paths.h"

namespace {

using DetectFunction = int (*)(const char*);
using ConvertFunction = int (*)(const char*, int, char*, int);
using UniconvertFunction = int (*)(const char*, int, char*, int, int, int, int, int);

struct ConverterBinding {
  bool loaded = false;
  DetectFunction getcodemethod = nullptr;
  ConvertFunction big5togb = nullptr;
  ConvertFunction gbtobig5 = nullptr;
  ConvertFunction big5togbchars = nullptr;
  ConvertFunction gbtobig5chars = nullptr;
  UniconvertFunction uniconvert = nullptr;  // not needed to convert files
};
ConverterBinding binding;

// Opened once and never closed (see unload_converter_library).
platform::DynamicLibrary& library() {
  static platform::DynamicLibrary& handle = *new platform::DynamicLibrary;
  return handle;
}

std::string big5(const char* utf8) { return platform::utf8_to_big5(utf8); }

void message_box(const std::string& big5_text) { editor_host().message_box_ok(big5_text, "Scrivane"); }

// A file's text in memory of its own taken in large pages: tens of
// megabytes read or converted into small pages cost a fault for every
// 4 KB, on a virtual machine more than the conversion itself.
class LargeText {
 public:
  LargeText() = default;
  LargeText(const LargeText&) = delete;
  LargeText& operator=(const LargeText&) = delete;
  ~LargeText() { std::free(data_); }

  // Room for n bytes, those held so far kept; false when there is none.
  bool reserve(std::size_t n) {
    if (n <= room_) return true;
    const std::size_t room = (n + LARGE_PAGE - 1) / LARGE_PAGE * LARGE_PAGE;
    auto* bytes = static_cast<char*>(allocate_large_pages(room));
    if (!bytes) return false;
    if (size_) std::memcpy(bytes, data_, size_);
    std::free(data_);
    data_ = bytes;
    room_ = room;
    return true;
  }
  char* data() const { return data_; }
  std::size_t size() const { return size_; }
  std::size_t room() const { return room_; }
  void resize(std::size_t n) { size_ = n; }  // within the room
  std::string_view view() const { return {data_, size_}; }

 private:
  char* data_ = nullptr;
  std::size_t size_ = 0, room_ = 0;
};

// The whole of a plain file, read to its end; a folder, device or FIFO
// (never waited on) is refused. False with why set (the system's words).
bool read_whole_file(const std::filesystem::path& path, LargeText& bytes, std::string& why) {
  const int fd = platform::open_regular_file(path, why);
  if (fd < 0) return false;
  struct stat st {};
  bool ok = ::fstat(fd, &st) == 0 &&
            bytes.reserve(static_cast<std::size_t>(std::max<off_t>(st.st_size, 0)) + 1);
  while (ok) {
    if (bytes.size() == bytes.room() && !bytes.reserve(bytes.room() + (bytes.room() >> 1))) {
      ok = false;
      break;
    }
    const ssize_t n = ::read(fd, bytes.data() + bytes.size(), bytes.room() - bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      ok = n == 0;
      break;
    }
    bytes.resize(bytes.size() + static_cast<std::size_t>(n));
  }
  if (!ok) why = path.string() + ": " + std::strerror(errno != 0 ? errno : ENOMEM);
  ::close(fd);
  return ok;
}

// Where a result of size bytes goes, and what is kept of it.
char* room_for(std::string& out, std::size_t size) {
  // Straight into the result: a document's text may be tens of megabytes,
  // and a buffer of its own would be one more copy of it.
  out.resize(size);
  return out.data();
}
void keep_size(std::string& out, std::size_t size) { out.resize(size); }
// Memory in large pages is left as it is before the library writes it (a
// string's would be zeroed first).
char* room_for(LargeText& out, std::size_t size) { return out.reserve(size) ? out.data() : nullptr; }
void keep_size(LargeText& out, std::size_t size) { out.resize(size); }

// The two-call size protocol: the size first, then the conversion.
template <class Out>
bool run_converter(ConvertFunction convert, std::string_view in, Out& out) {
  if (!convert || in.size() > 0x7FFFFFFE) return false;
  const int length = static_cast<int>(in.size());
  const int size = convert(in.data(), length, nullptr, 0);
  if (size < 1) return false;
  char* const buffer = room_for(out, static_cast<std::size_t>(size));
  const int done = buffer ? convert(in.data(), length, buffer, size) : -1;
  if (done < 1 || done > size) {
    keep_size(out, 0);
    return false;
  }
  keep_size(out, static_cast<std::size_t>(done - 1));  // without the terminating NUL
  return true;
}

std::string file_name_of(const Document& doc) {
  // A name beginning "?" carries a five-byte tag before the path.
  if (!doc.name.empty() && doc.name[0] == '?') return doc.name.size() > 6 ? doc.name.substr(6) : "";
  return doc.name;
}

void bad_command(const char* utf8_detail) {
  error_number = ERR_BAD_COMMAND;
  set_error_detail(big5(utf8_detail));
}

// direction 1: Big5 to GB, 0: GB to Big5.
void convert_file_encoding(int direction) {
  load_converter_library();
  if (!binding.loaded) {
    // The box said why; nothing was converted.
    note_run_failure(std::string(direction == 1 ? "[big5togb]" : "[gbtobig5]") + " libtranzel.so: " +
                         big5("轉換程式庫無法載入，沒有轉換"),
                     true);
    command_results.error = 1;
    return;
  }
  std::string source, destination;
  if (argument_count() >= 3) {
    source = argument_text(1) ? argument_text(1) : "";
    destination = argument_text(2) ? argument_text(2) : "";
  } else if (argument_count() == 2) {
    if (current_document) source = file_name_of(*current_document);
    destination = argument_text(1) ? argument_text(1) : "";
  }
  const char* command = direction == 1 ? "big5togb" : "gbtobig5";
  if (source.empty() || destination.empty()) {
    bad_command(direction == 1 ? "[big5togb] -> 要指定 Big5 來源檔和 GB 目的檔" : "[gbtobig5] -> 要指定 GB 來源檔和 Big5 目的檔");
    return;
  }
  // Each failure names the command, the file and why, and is a failure of
  // the run.
  LargeText bytes;
  std::string why;
  if (!read_whole_file(platform::name_to_system(source), bytes, why)) {
    // The reader's words begin with the file's name: the reason follows it.
    const std::string system = platform::name_to_system(source);
    if (why.rfind(system + ": ", 0) == 0) why.erase(0, system.size() + 2);
    report_file_failure(command, source, platform::name_from_system(why));
    bad_command(direction == 1 ? "[big5togb] -> 找不到指定的 Big5 檔案，或無法開啟"
                               : "[gbtobig5] -> 找不到指定的 GB 檔案，或無法開啟");
    return;
  }
  LargeText converted;
  if (!run_converter(direction == 1 ? binding.big5togb : binding.gbtobig5, bytes.view(), converted)) {
    report_file_failure(command, destination, big5("轉換程式庫無法轉換這個檔案（記憶體不足，或檔案太大）"));
    bad_command(direction == 1 ? "[big5togb] -> 無法轉換" : "[gbtobig5] -> 無法轉換");
    return;
  }
  // The whole source is in memory and the destination is replaced only
  // once written, so converting a file into itself never empties it.
  if (!write_command_file(command, destination, converted.view()))
    bad_command(direction == 1 ? "[big5togb] -> 無法寫入指定的 GB 檔案" : "[gbtobig5] -> 無法寫入指定的 Big5 檔案");
}

}  // namespace

int load_converter_library(bool quiet) {
  if (binding.loaded) return -1;
  if (platform::find_data_file("B5FIX.DAT").empty() || platform::find_data_file("GBFIX.DAT").empty()) {
    if (!quiet) message_box(big5("TRANZEL.DLL初始化失敗，找不到 B5FIX.DAT 和 GBFIX.DAT"));
    return -1;
  }
  platform::DynamicLibrary& lib = library();
  if (!lib.is_open()) {
    // Only the copy beside the program, never one found elsewhere.
    const std::filesystem::path path = platform::find_in_folder(platform::program_folder(), "libtranzel.so");
    if (path.empty() || !lib.open(path.string())) {
      if (!quiet)
        editor_host().message_box_ok(path.empty() ? std::string("libtranzel.so: no such file") : lib.error(),
                                     "Scrivane");
      return -1;
    }
  }
  binding.getcodemethod = lib.function<DetectFunction>("getcodemethod");
  binding.big5togb = lib.function<ConvertFunction>("big5togb");
  binding.gbtobig5 = lib.function<ConvertFunction>("gbtobig5");
  binding.big5togbchars = lib.function<ConvertFunction>("big5togbchars");
  binding.gbtobig5chars = lib.function<ConvertFunction>("gbtobig5chars");
  binding.uniconvert = lib.function<UniconvertFunction>("uniconvert");
  if (!binding.getcodemethod || !binding.big5togb || !binding.gbtobig5 || !binding.big5togbchars ||
      !binding.gbtobig5chars) {
    if (!quiet) message_box(big5("TRANZEL.DLL初始化失敗，找不到對應函式"));
    return -1;
  }
  binding.loaded = true;
  return 0;
}

void unload_converter_library() { binding = ConverterBinding{}; }

bool converter_loaded() { return binding.loaded; }

int detect_text_encoding(const char* text) {
  load_converter_library(true);
  if (!binding.loaded || !text) return 5;
  return binding.getcodemethod(text);
}

bool convert_gb_big5(std::string_view in, bool to_gb, std::string& out) {
  load_converter_library(true);
  if (!binding.loaded) return false;
  return run_converter(to_gb ? binding.big5togb : binding.gbtobig5, in, out);
}

bool convert_gb_big5_characters(std::string_view in, bool to_gb, std::string& out) {
  load_converter_library(true);
  if (!binding.loaded) return false;
  return run_converter(to_gb ? binding.big5togbchars : binding.gbtobig5chars, in, out);
}

bool traditional_forms(std::string_view utf8, std::string& out) {
  load_converter_library(true);
  if (!binding.loaded || !binding.uniconvert || utf8.size() > 0x7FFFFFFE) return false;
  constexpr int kUtf8 = 2, kTraditional = 0;
  const int length = static_cast<int>(utf8.size());
  const int size = binding.uniconvert(utf8.data(), length, nullptr, 0, kUtf8, kUtf8, kTraditional, 0);
  if (size < 1) return false;
  out.resize(static_cast<std::size_t>(size));
  const int done = binding.uniconvert(utf8.data(), length, out.data(), size, kUtf8, kUtf8, kTraditional, 0);
  if (done < 1 || done > size) {
    out.clear();
    return false;
  }
  out.resize(static_cast<std::size_t>(done - 1));
  return true;
}

int cmd_big5togb(const char*, int) {
  convert_file_encoding(1);
  if (error_number == 0 && binding.loaded) cmd_message(big5("Big5 -> GB 轉換成功！").c_str(), -1);
  return error_number == 0 ? 0 : -1;
}

int cmd_gbtobig5(const char*, int) {
  convert_file_encoding(0);
  if (error_number == 0 && binding.loaded) cmd_message(big5("GB -> Big5 轉換成功！").c_str(), -1);
  return error_number == 0 ? 0 : -1;
}

int cmd_getcode(const char*, int length) {
  load_converter_library();
  command_results.result = 5;
  if (!binding.loaded) return 0;
  std::string sample;
  bool have_text = false;
  const int words = argument_count();
  const char* first = words >= 2 ? argument_text(1) : nullptr;
  if (words >= 3 && first && (first[0] == 'S' || first[0] == 's')) {
    const char* text = argument_text(2);
    sample = text ? std::string(text).substr(0, 259) : std::string();
    have_text = true;
  } else if (words == 2) {
    std::FILE* f = first ? platform::fopen_regular_file(platform::name_to_system(first)) : nullptr;
    if (!f) {
      message_box(big5("[getcode] -> 找不到指定的 Big5 檔案，或無法開啟"));
      return 0;
    }
    sample.resize(8192);
    sample.resize(std::fread(sample.data(), 1, sample.size(), f));
    std::fclose(f);
    have_text = true;
  }
  if (have_text) command_results.result = binding.getcodemethod(sample.c_str());
  if (length != -1) {
    static const char* const names[] = {"Unicode Little Endian", "Unicode Big Endian", "UTF-8",
                                        "GBK", "Big5", "Plain ASCII"};
    const int r = command_results.result;
    cmd_message(r >= 0 && r <= 5 ? names[r] : "", -1);
  }
  return 0;
}
