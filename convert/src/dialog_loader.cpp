// ShowFixForm and ShowMessageBox in libtranzel.so: the dialog module beside
// the library is loaded on first use, so that a caller that only converts
// never loads Qt.
#include "convert/src/converter.h"
#include "convert/src/dialog_module.h"
#include "convert/src/messages.h"
#include "convert/src/show_fix_form.h"

#include <dlfcn.h>

#include <filesystem>
#include <mutex>
#include <string>

namespace tranzel {

namespace {

struct Module {
  void* handle = nullptr;
  std::string error;
};

// Loaded once; a module that cannot be loaded stays unloaded.
const Module& module() {
  static Module m;
  static std::once_flag once;
  std::call_once(once, [] {
    Dl_info info{};
    std::filesystem::path folder;
    if (dladdr(reinterpret_cast<void*>(&ShowFixForm), &info) && info.dli_fname)
      folder = std::filesystem::path(info.dli_fname).parent_path();
    const std::string path = (folder / kDialogModule).string();
    m.handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!m.handle) m.error = dlerror();
  });
  return m;
}

template <class F>
F entry(const char* name) {
  return module().handle ? reinterpret_cast<F>(dlsym(module().handle, name)) : nullptr;
}

}  // namespace

bool ShowFixForm(FixFormMode mode, void* host_window) {
  const auto show = entry<ShowFixFormEntry>(kShowFixFormEntry);
  if (!show) {
    show_message(MessageKind::Error, "The fix list cannot be shown: " + module().error);
    return false;
  }
  // The dialog rebuilds an index when it closes after a change, while
  // conversions on other threads may be reading it.
  const DialogHooks hooks{[](bool force) {
                            const MessagesHeld held;
                            const std::unique_lock lock(state_mutex());
                            BuildB5FixIndex(force);
                          },
                          [](bool force) {
                            const MessagesHeld held;
                            const std::unique_lock lock(state_mutex());
                            BuildGBFixIndex(force);
                          },
                          [](int kind, const char* text, std::size_t length) {
                            show_message(static_cast<MessageKind>(kind), std::string_view(text, length));
                          }};
  return show(static_cast<int>(mode), host_window, &hooks);
}

bool ShowMessageBox(MessageKind kind, std::string_view text, bool allow_offscreen) {
  const auto box = entry<MessageBoxEntry>(kMessageBoxEntry);
  return box && box(static_cast<int>(kind), text.data(), text.size(), allow_offscreen ? 1 : 0);
}

}  // namespace tranzel
