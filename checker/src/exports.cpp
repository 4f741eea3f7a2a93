// The exported C interface. No exception leaves an export.
#include <algorithm>
#include <cctype>
#include <cstring>
#include <string>

#include "checker/orthel.h"
#include "corpus.h"
#include "dialogs.h"
#include "engine.h"
#include "english.h"
#include "errors.h"
#include "install.h"
#include "phrase.h"

using namespace orthel;

namespace {

// "資料錯誤" messages are message boxes where there is a screen.
[[maybe_unused]] const bool presenter_installed = [] {
  // Runs while the library's static objects are initialised, before an export is called. The
  // lambda captures nothing, so it converts to the plain function pointer that the slot holds.
  set_data_error_presenter([](std::string_view text) { return show_data_error_box(text); });
  return true;
}();

// Runs body and turns an exception of whatever type into on_exception, with kErrBuildAlloc in the
// slot. It doesn't call begin_call or finish_call, so exports that use it directly leave the slot
// alone unless they change it themselves.
template <class F>
int guarded(int on_exception, F&& body) {
  try {
    return body();
  } catch (...) {
    set_error(kErrBuildAlloc);
    return on_exception;
  }
}

// Runs a call that reports through the error slot: a failure stores its
// code, a success clears older failures.
template <class F>
int call(int failure_result, F&& body) {
  // failure_result must be the very value body returns on failure, because finish_call is told of
  // success by comparing with it. When body throws, finish_call is skipped and the code set by
  // guarded stays.
  return guarded(failure_result, [&] {
    begin_call();
    int r = body();
    finish_call(r != failure_result);
    return r;
  });
}

std::size_t text_length(const char* text) { return text ? std::strlen(text) : 0; }

const std::uint8_t* bytes(const char* text) { return reinterpret_cast<const std::uint8_t*>(text); }

// A second call while initialised returns 1 without loading again. With no data folder known it
// reports the same code as a phrase index that can't be opened.
int do_init() {
  Engine& e = engine();
  if (e.initialised) return 1;
  if (install_folder().empty()) {
    set_error(kErrPhraseIdxOpen);
    return 0;
  }
  if (int err = load_all_tables()) {
    set_error(err);
    return 0;
  }
  e.initialised = true;
  return 1;
}

// A Search export: -1 unless initialised and the family can be locked.
template <class F>
int search(Family family, F&& body) {
  // The lock lives in the inner lambda, so it is released on each way out, also when body throws.
  // A body that returns -1 counts as failed, and the slot then keeps what it held unless body set
  // a code.
  return call(-1, [&] {
    if (!engine().initialised) {
      set_error(kErrNotInitialised);
      return -1;
    }
    TableLocks locks;
    if (int err = locks.acquire(family)) {
      set_error(err);
      return -1;
    }
    return body();
  });
}

// List changes are refused while a check holds the list.
bool list_free(Family family, int error) {
  if (!engine().held[family]) return true;
  set_error(error);
  return false;
}

// room is the full size of the caller's buffer and must be at least 1, as room - 1 is unsigned.
// Longer text is cut: with room 32 at most 31 bytes and the terminator are written.
int copy_out(const std::string& s, char* out, std::size_t room) {
  std::size_t n = std::min(s.size(), room - 1);
  std::memcpy(out, s.data(), n);
  out[n] = '\0';
  return 1;
}

// Rebuilds a dictionary and reloads its table; the old table is reloaded
// when the build fails, so checking goes on with it.
template <class Build, class Load, class Free>
int rebuild(Build build, Load load, Free free_table) {
  return call(0, [&] {
    // A held table means this was called from inside a running check or search, whose data would
    // be freed under it.
    if (any_table_held()) {
      set_error(kErrWorkLock);
      return 0;
    }
    // Before initialisation only the file is built, and no table is loaded.
    const bool loaded = engine().initialised;
    if (loaded) free_table();
    int err = build();
    if (err) show_data_error(kMsgBuildFailed);
    if (loaded) {
      int load_err = load();
      // The build error comes first: with -413 from the build and a good reload the slot gets -413
      // and the result is 0. A reload error counts only after a good build.
      if (!err) err = load_err;
    }
    if (err) {
      set_error(err);
      return 0;
    }
    return 1;
  });
}

}  // namespace

extern "C" {

int InitBIG5Check(void) {
  return guarded(0, [] {
    // Options, wide mode and the error slot are reset even when the tables are already loaded and
    // do_init has nothing to do.
    reset_error();
    reset_options();
    engine().wide = false;
    begin_call();
    int r = do_init();
    finish_call(r == 1);
    return r;
  });
}

int ExitBIG5Check(void) {
  return call(0, [] {
    if (any_table_held()) {  // called from inside a callback
      set_error(kErrWorkLock);
      return 0;
    }
    free_all_tables();
    engine().initialised = false;
    return 1;
  });
}

// The result is the length plus one, so an accepted empty folder gives 1 and stays distinct from
// the 0 for failure. An empty folder makes install_folder search the registry and the program's
// folder again.
int SetZephlintPath(const char* folder) {
  return guarded(0, [&] {
    if (folder == nullptr || !set_install_folder(folder)) return 0;
    return static_cast<int>(std::strlen(folder)) + 1;
  });
}

int GetZephlintPath(char* out) {
  return guarded(0, [&] {
    std::string folder = install_folder();
    if (out == nullptr || folder.empty()) return 0;
    // out must have room for 128 bytes.
    return copy_out(folder, out, 128);
  });
}

int AboutZephlint(void* owner) {
  return guarded(0, [&] { return show_about_dialog(owner); });
}

int SetBIG5CheckOption(int type, int value) {
  // An unknown type gives type - 1 and changes nothing: 0 gives -1, 6 gives 5. The test also keeps
  // the index inside options.
  if (type < 1 || type > 5) return type - 1;
  // Returns the value as stored, not as passed: type 3 with 100 stores and returns 63, type 5 with
  // 300 gives 255. Types 1 and 2 are stored unchanged.
  if (type == 3 || type == 4) value = std::clamp(value, 0, 63);
  if (type == 5) value = std::clamp(value, 0, 255);
  engine().options[type] = value;
  return value;
}

int GetBIG5CheckOption(int type) {
  if (type < 1 || type > 5) return type - 1;
  return engine().options[type];
}

int SetWCharMode(int on) {
  engine().wide = on != 0;
  return on;
}

int SetNoEnglishCheck(int on) {
  engine().no_english = on != 0;
  return on;
}

int GetBIG5CheckError(void) { return error_code(); }

int CheckBIG5Text(const char* text, int length, TokenReportCallback callback, int all) {
  return call(0, [&] {
    // No text is an empty text: its length would reach past "".
    std::size_t n = text && length > 0 ? static_cast<std::size_t>(length) : text_length(text);
    // A length of 0 or less means up to the terminating zero; a positive one is taken as given and
    // must not exceed the buffer. Null text with length 10 is checked as 0 bytes.
    return check_text(text ? bytes(text) : bytes(""), n, callback, all != 0);
  });
}

int CheckBIG5Hanlde(void* handle, int length, TokenReportCallback callback, int all) {
  return call(0, [&] {
    // Null counts as success here and check_text isn't run, unlike in CheckBIG5Text.
    if (handle == nullptr) return 1;
    const char* text = static_cast<const char*>(handle);
    std::size_t n = length > 0 ? static_cast<std::size_t>(length) : text_length(text);
    return check_text(bytes(text), n, callback, all != 0);
  });
}

int CheckBIG5File(const char* path, TokenReportCallback callback, int all) {
  return call(0, [&] { return check_file(path, callback, all != 0); });
}

int PrepareBIG5Check(void) {
  return call(0, [] {
    Engine& e = engine();
    if (!e.initialised) {
      set_error(kErrNotInitialised);
      return 0;
    }
    // A second batch is refused until FinishBIG5Check, and so is one begun while a check holds the
    // repeat table, since the reset below would empty it in use.
    if (e.batch_open || e.held[kRepeatFamily]) {
      set_error(kErrRepeatLock);
      return 0;
    }
    // The batch keeps the repeat table: checks inside it leave it alone.
    e.batch_open = true;
    reset_repeat_table();
    return 1;
  });
}

int FinishBIG5Check(void) {
  // Only drops the flag; it returns 1 even when no batch was open.
  engine().batch_open = false;
  return 1;
}

int SearchWord(const char* text) {
  return call(-1, [&]() -> int {
    // Loads the tables on first use, but unlike InitBIG5Check leaves the options as they are. This
    // comes before the test for empty text, so even that can return -1.
    if (!engine().initialised && !do_init()) return -1;
    if (text == nullptr || *text == '\0') return 0;
    std::size_t n = text_length(text);
    TableLocks locks;
    // The first byte picks the search: 0x80 and above goes to the user list and the phrases,
    // anything else to the English words. locks is declared outside the branch so that it holds
    // until the return.
    if (bytes(text)[0] >= 0x80) {
      for (Family f : {kUserFamily, kPhraseFamily})
        if (int err = locks.acquire(f)) {
          set_error(err);
          return -1;
        }
      int u = engine().user.find_prefix(bytes(text), n);
      int h = lookup_phrase(bytes(text), n);
      // Takes the longer of the two matches; the 0 turns negative results into "not found",
      // leaving -1 for errors.
      return std::max({u, h, 0});
    }
    std::size_t letters = 0;
    while (letters < n && std::isalpha(static_cast<unsigned char>(text[letters]))) ++letters;
    // Only the leading letters are looked up: "don't" is searched as "don", and text that starts
    // with a digit gives 0.
    if (letters == 0) return 0;
    if (int err = locks.acquire(kEnglishFamily)) {
      set_error(err);
      return -1;
    }
    return std::max(lookup_english_stemmed(std::string_view(text, letters)), 0);
  });
}

int SearchCorpusDB(const char* two_chars) {
  return search(kCorpusFamily, [&] {
    // Two characters take 4 bytes; shorter or null text gives 0, and bytes after the fourth are
    // ignored. Each pair is packed high byte first, so A4 40 becomes 0xA440.
    if (text_length(two_chars) < 4) return 0;
    const std::uint8_t* b = bytes(two_chars);
    return lookup_pair_score(static_cast<std::uint16_t>(b[0] << 8 | b[1]),
                             static_cast<std::uint16_t>(b[2] << 8 | b[3]));
  });
}

int SearchEnglishDB(const char* word) {
  return search(kEnglishFamily, [&] {
    if (word == nullptr) return -1;
    // The whole string is looked up, without the cut to leading letters that SearchWord makes. An
    // unlisted word gives -1, the same value as an error.
    return lookup_english_stemmed(word);
  });
}

int SearchPhraseDB(const char* text) {
  return search(kPhraseFamily, [&] {
    if (text == nullptr) return -1;
    return lookup_phrase(bytes(text), text_length(text));
  });
}

int SearchIgnoreDB(const char* word) {
  return search(kIgnoreFamily, [&] {
    if (!engine().ignore.loaded()) {
      set_error(kErrIgnoreLock);
      return -1;
    }
    return word ? engine().ignore.find_exact(word) : 0;
  });
}

int SearchUserdefDB(const char* text) {
  return search(kUserFamily, [&] {
    if (!engine().user.loaded()) {
      set_error(kErrUserLock);
      return -1;
    }
    return text ? engine().user.find_prefix(bytes(text), text_length(text)) : 0;
  });
}

int GetSugestWord(const char* text, char* out) {
  return guarded(0, [&] {
    // Emptied first, so the caller reads "" when there is no correction. out may be null;
    // otherwise it needs room for 128 bytes.
    if (out) out[0] = '\0';
    if (text == nullptr) return 0;
    std::string correction;
    int n = find_wrong_word(bytes(text), text_length(text), &correction);
    if (n > 0 && out) copy_out(correction, out, 128);
    return n;
  });
}

int SelectIgnoreDB(const char* path) {
  return call(0, [&] {
    // A null path keeps the current list, whereas in SelectUserdefDB a null or empty path clears
    // it.
    if (path == nullptr) return 1;
    if (!list_free(kIgnoreFamily, kErrIgnoreLock)) return 0;
    if (int err = engine().ignore.load(path)) {
      // A failed load leaves an empty list, neither the old one nor part of the new one.
      engine().ignore.clear();
      show_data_error(kMsgBuildFailed);
      set_error(err);
      return 0;
    }
    return 1;
  });
}

int SelectUserdefDB(const char* path) {
  return call(0, [&] {
    reset_error();
    if (!list_free(kUserFamily, kErrUserLock)) return 0;
    if (path == nullptr || *path == '\0') {
      engine().user.clear();
      return 1;
    }
    if (int err = engine().user.load(path)) {
      engine().user.clear();
      show_data_error(kMsgBuildFailed);
      set_error(err);
      return 0;
    }
    return 1;
  });
}

namespace {

int save_list(WordList& list, const char* path, int sorted, int no_list) {
  return call(0, [&] {
    // Tested before the list itself, so a null path returns 1 and writes nothing even with no list
    // loaded.
    if (path == nullptr) return 1;
    if (!list.loaded()) {
      set_error(no_list);
      return 0;
    }
    if (int err = list.save(path, sorted != 0)) {
      set_error(err);
      return 0;
    }
    return 1;
  });
}

int add_word(WordList& list, Family family, int locked, const char* word) {
  return call(0, [&] {
    // A null word fails without storing a code, so the slot keeps its earlier value.
    if (word == nullptr || !list_free(family, locked)) return 0;
    if (int err = list.add(word)) {
      set_error(err);
      return 0;
    }
    return 1;
  });
}

int delete_word(WordList& list, Family family, int locked, const char* word) {
  return call(0, [&] {
    if (!list_free(family, locked)) return 0;
    // Returns 1 whether or not the word was listed, and also for null; only a held list makes it
    // fail.
    if (word) list.remove(word);
    return 1;
  });
}

}  // namespace

int SaveIgnoreDB(const char* path, int sorted) { return save_list(engine().ignore, path, sorted, kErrIgnoreLock); }
int SaveUserdefDB(const char* path, int sorted) { return save_list(engine().user, path, sorted, kErrUserLock); }
int AddIgnoreWord(const char* word) { return add_word(engine().ignore, kIgnoreFamily, kErrIgnoreLock, word); }
int AddUserdefWord(const char* word) { return add_word(engine().user, kUserFamily, kErrUserLock, word); }
int DeleteIgnoreWord(const char* word) { return delete_word(engine().ignore, kIgnoreFamily, kErrIgnoreLock, word); }
int DeleteUserdefWord(const char* word) { return delete_word(engine().user, kUserFamily, kErrUserLock, word); }

int GetUserdefWord(int index, char* out) {
  return guarded(0, [&] {
    // The index starts at 0 and must be tested before the cast, which would turn -1 into a huge
    // value. out needs room for 32 bytes.
    if (out == nullptr || index < 0) return 0;
    const std::string* w = engine().user.sorted_word(static_cast<std::size_t>(index));
    if (w == nullptr) return 0;
    return copy_out(*w, out, 32);
  });
}

int GetIgnoreWord(int, char*) { return 1; }
int DeleteIgnoreIndex(int) { return 1; }
int DeleteUserdefIndex(int) { return 1; }

int CreateCorpusDB(void) {
  return call(0, [] {
    // Refused from inside a check or search, as in rebuild.
    if (any_table_held()) {
      set_error(kErrWorkLock);
      return 0;
    }
    return create_corpus();
  });
}

int CreatePhraseDB(void) { return rebuild(build_phrase_dictionary, load_phrase_index, free_phrase_index); }

int CreateEnglishDB(void) { return rebuild(build_english_dictionary, load_english_table, free_english_table); }

}  // extern "C"

