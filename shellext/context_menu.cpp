#include "shellext/context_menu.h"

#include <dlfcn.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <mutex>

#include "platform/handover.h"
#include "platform/process.h"
#include "platform/registry.h"

namespace contexo {

std::atomic<long> live_objects{0};

namespace {

ContextMenuHandler* from_init(IShellExtInit* self) {
  return reinterpret_cast<ContextMenuHandler::InitPart*>(self)->owner;
}
ContextMenuHandler* from_menu(IContextMenu* self) {
  return reinterpret_cast<ContextMenuHandler::MenuPart*>(self)->owner;
}

HRESULT init_query(IShellExtInit* self, const IID* iid, void** out) {
  return from_init(self)->query(iid, out);
}
ULONG init_add_ref(IShellExtInit* self) { return from_init(self)->add_ref(); }
ULONG init_release(IShellExtInit* self) { return from_init(self)->release(); }

HRESULT init_initialize(IShellExtInit* self, const char*, const ShellSelection* selection) {
  auto* h = from_init(self);
  h->files.clear();
  if (!selection) return E_INVALIDARG;
  for (std::size_t i = 0; i < selection->count; ++i)
    if (selection->files && selection->files[i]) h->files.emplace_back(selection->files[i]);
  return S_OK;
}

HRESULT menu_query(IContextMenu* self, const IID* iid, void** out) {
  return from_menu(self)->query(iid, out);
}
ULONG menu_add_ref(IContextMenu* self) { return from_menu(self)->add_ref(); }
ULONG menu_release(IContextMenu* self) { return from_menu(self)->release(); }

HRESULT menu_query_context_menu(IContextMenu*, HostMenu* menu, UINT index, UINT id_first,
                                UINT id_last, UINT flags) {
  if (flags & CMF_DEFAULTONLY) return S_OK;  // adds nothing: zero ids used
  if (!menu || !menu->insert_item || id_first > id_last) return E_INVALIDARG;
  if (menu->insert_item(menu->host, index, id_first, kMenuCaption) != 0) return E_FAIL;
  return 1;  // one id used
}

HRESULT menu_invoke(IContextMenu* self, const CMINVOKECOMMANDINFO* info) {
  if (!info) return E_INVALIDARG;
  // Only our one item (offset 0) is ours to run; a verb name is not.
  if (reinterpret_cast<std::uintptr_t>(info->lpVerb) != 0) return E_INVALIDARG;
  return N1Click(from_menu(self)->files);
}

HRESULT menu_command_string(IContextMenu*, std::uintptr_t command, UINT type, UINT*,
                            char* name, UINT size) {
  if (command != 0) return E_INVALIDARG;
  const char* text = type == GCS_HELPTEXTA ? kDescription : kExtensionName;
  if (!name || size == 0) return E_INVALIDARG;
  std::size_t n = std::min<std::size_t>(std::strlen(text), size - 1);
  std::memcpy(name, text, n);
  name[n] = '\0';
  return S_OK;
}

const IShellExtInitVtbl kInitVtbl = {init_query, init_add_ref, init_release, init_initialize};
const IContextMenuVtbl kMenuVtbl = {menu_query, menu_add_ref, menu_release,
                                    menu_query_context_menu, menu_invoke,
                                    menu_command_string};

}  // namespace

ContextMenuHandler::ContextMenuHandler() {
  init.iface.lpVtbl = &kInitVtbl;
  init.owner = this;
  menu.iface.lpVtbl = &kMenuVtbl;
  menu.owner = this;
  ++live_objects;
}

ContextMenuHandler::~ContextMenuHandler() { --live_objects; }

HRESULT ContextMenuHandler::query(const IID* iid, void** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  if (!iid) return E_INVALIDARG;
  if (*iid == IID_IUnknown || *iid == IID_IShellExtInit)
    *out = &init.iface;
  else if (*iid == IID_IContextMenu)
    *out = &menu.iface;
  else
    return E_NOINTERFACE;
  add_ref();
  return S_OK;
}

ULONG ContextMenuHandler::release() {
  ULONG left = --refs;
  if (left == 0) delete this;
  return left;
}

namespace {

// Each started editor is reaped by a thread running this library's code for
// as long as the editor runs, so once one is started the library must stay
// loaded whatever the file manager decides about unloading it.
void keep_library_loaded() {
  static std::once_flag once;
  std::call_once(once, [] {
    Dl_info info{};
    if (dladdr(reinterpret_cast<void*>(&keep_library_loaded), &info) && info.dli_fname)
      ::dlopen(info.dli_fname, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
  });
}

// How long one start may hold the file manager's thread.
constexpr std::chrono::seconds kStartLimit{10};

}  // namespace

bool start_editor_and_settle(const std::vector<std::string>& argv,
                             std::chrono::milliseconds limit) {
  const bool editor_running = platform::handover_listener_exists(kEditorChannel);
  const platform::ProcessResult started = platform::start_process(argv, false);
  if (!started.started) return false;
  keep_library_loaded();
  // Started all at once, the copies would race for the channel: the files
  // could arrive in any order, and a copy that finds the channel claimed but
  // not yet open goes on as a second editor. So each start waits, as the
  // desktop's start call waits for a program to be ready for input.
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < deadline) {
    if (platform::wait_process(started.pid, std::chrono::milliseconds(20)) ||
        !platform::process_running(started.pid))
      break;
    if (!editor_running && platform::handover_listener_exists(kEditorChannel)) break;
  }
  return true;
}

HRESULT N1Click(const std::vector<std::string>& files) {
  return N1Click(files, [](const std::vector<std::string>& argv) {
    return start_editor_and_settle(argv, kStartLimit);
  });
}

HRESULT N1Click(const std::vector<std::string>& files, const Starter& start) {
  auto home = platform::registry_get_string(platform::RegistryRoot::LocalMachine, kHomeKey,
                                            "HomeDir");
  // Without the editor's folder there is no safe place to run it from.
  if (!home || home->empty()) return E_FAIL;
  std::filesystem::path editor = std::filesystem::path(*home) / kEditorProgram;
  if (!editor.is_absolute()) return E_FAIL;
  HRESULT result = S_OK;
  for (const auto& file : files) {
    // One start per file, the path as one argument after "--", so no name
    // is ever read as a switch: the editor's hand-over gathers them into
    // one window.
    if (!start({editor.string(), "--", file})) result = E_FAIL;
  }
  return result;
}

}  // namespace contexo
