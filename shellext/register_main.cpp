// contexo-register: installs (or, with --remove, removes) the file managers'
// entry "開啟【TarvexXP】" for this user, through the library beside it.
#include <dlfcn.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "platform/folders.h"
#include "platform/process.h"
#include "platform/usage.h"
#include "shellext/contexo.h"

namespace {

// Checks the command line, then loads the library from the program's own folder and calls one of
// its two exported entry points, so every registry key and entry file is changed there and not
// here. The exit status is 0 on success, 1 when loading or the call fails, and 2 for a word it
// does not take.
constexpr char kUsage[] =
    "usage: contexo-register [--remove]\n"
    "Installs the file managers' entry that opens the selected files in the editor\n"
    "(Dolphin, Nemo, Nautilus and the applications entry, under $XDG_DATA_HOME or\n"
    "~/.local/share); --remove takes them away again.\n";

}  // namespace

int main(int argc, char** argv) {
  platform::ignore_file_size_signal();
  std::vector<std::string> args(argv + 1, argv + argc);
  const auto own_switch = [](std::string_view word) { return word == "--remove"; };
  // A negative answer means the words asked for nothing special and the run goes on; otherwise it
  // is the exit status.
  if (const int asked = platform::answer_usage(platform::check_usage_words(args, own_switch), "contexo-register",
                                               kUsage);
      asked >= 0)
    return asked;
  // A word it does not take may have been meant as something else (a
  // folder, a file manager): nothing is installed or removed on a guess.
  const std::size_t taken = !args.empty() && args[0] == "--remove" ? 1 : 0;
  // With "--remove x", taken is 1 and the size 2, so args[1], "x", is reported; with "x" alone,
  // args[0] is.
  if (args.size() > taken) {
    std::fprintf(stderr, "contexo-register: %s: it takes no argument but --remove; nothing was changed\n%s",
                 args[taken].c_str(), kUsage);
    return 2;
  }
  // Here args is either empty or exactly "--remove".
  const bool remove = !args.empty();
  const std::filesystem::path library = platform::program_file("libcontexo.so");
  void* handle = dlopen(library.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle) {
    std::fprintf(stderr, "contexo-register: %s\n", dlerror());
    return 1;
  }
  using Server = HRESULT (*)();
  using Problem = const char* (*)();
  auto call = reinterpret_cast<Server>(dlsym(handle, remove ? "DllUnregisterServer" : "DllRegisterServer"));
  auto problem = reinterpret_cast<Problem>(dlsym(handle, "ContexoRegistrationProblem"));
  // A missing export becomes E_FAIL and is reported like any failure.
  const HRESULT hr = call ? call() : E_FAIL;
  // Read only after the call, which clears and then sets this text.
  const std::string why = problem && problem() ? problem() : "";
  // Removal carries on past a failed step, so some entries may already be gone.
  if (hr != S_OK && remove) {
    std::fprintf(stderr, "contexo-register: the entries could not all be removed: %s\n",
                 why.empty() ? "the library gave no reason" : why.c_str());
    return 1;
  }
  if (hr != S_OK) {
    std::fprintf(stderr, "contexo-register: no entry was installed: %s\n",
                 why.empty() ? "the library gave no reason" : why.c_str());
    return 1;
  }
  std::printf(remove ? "contexo-register: the file managers' entries are removed\n"
                     : "contexo-register: the file managers' entries are installed\n");
  return 0;
}
