#pragma once
// The context-menu handler object: one instance per menu the file manager
// shows, holding the selection it was initialised with.
#include <atomic>
#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "shellext/com.h"

namespace contexo {

// Fixed names of the handler.
inline constexpr const char* kDescription = "Velnor Context Menu Handler";
inline constexpr const char* kExtensionName = "QXContextMenu";
inline constexpr const char* kFileType = "*";
inline constexpr const char* kMenuCaption = "開啟【TarvexXP】";
inline constexpr const char* kHomeKey = "Software\\Brenlow\\TarvexXP";
inline constexpr const char* kEditorProgram = "scrivane";
// The hand-over channel the running editor listens on for later starts.
inline constexpr const char* kEditorChannel = "scrivane";

struct ContextMenuHandler {
  // Both interfaces live in one object; each points back to it.
  struct InitPart { IShellExtInit iface; ContextMenuHandler* owner; } init;
  struct MenuPart { IContextMenu iface; ContextMenuHandler* owner; } menu;
  std::atomic<ULONG> refs{1};
  std::vector<std::string> files;

  ContextMenuHandler();
  ~ContextMenuHandler();
  HRESULT query(const IID* iid, void** out);
  ULONG add_ref() { return ++refs; }
  ULONG release();
};

// The menu command: starts the editor once for each selected file, in order.
// Refuses (E_FAIL, nothing started) when the editor's folder is not known.
using Starter = std::function<bool(const std::vector<std::string>& argv)>;
HRESULT N1Click(const std::vector<std::string>& files);
HRESULT N1Click(const std::vector<std::string>& files, const Starter& start);

// Starts one copy of the editor and waits, at most `limit`, until it is
// ready: a start that finds an editor running has ended once that editor
// took its file; the first start is ready once it listens for the next.
// False when the program could not be started.
bool start_editor_and_settle(const std::vector<std::string>& argv,
                             std::chrono::milliseconds limit);

// The number of live objects and server locks, for DllCanUnloadNow.
extern std::atomic<long> live_objects;

}  // namespace contexo
