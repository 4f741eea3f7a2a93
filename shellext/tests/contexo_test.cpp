// A small host plays the file manager: it loads the library, gets the class
// object, initialises a handler with a selection, shows its menu item and
// invokes it.
#include <dlfcn.h>
#include <poll.h>
#include <signal.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <thread>

#include "common/testing/program_waits.h"
#include "platform/folders.h"
#include "platform/handover.h"
#include "platform/registry.h"
#include "shellext/context_menu.h"
#include "shellext/contexo.h"
#include "shellext/registration.h"

// The real editor, when the build has it (see CMakeLists.txt).
#ifndef SCRIVANE_PROGRAM
#define SCRIVANE_PROGRAM ""
#endif

namespace fs = std::filesystem;
using platform::RegistryRoot;

namespace {

struct Library {
  void* handle = dlopen(CONTEXO_LIBRARY, RTLD_NOW | RTLD_LOCAL);
  ~Library() {
    if (handle) dlclose(handle);
  }
  template <class F> F fn(const char* name) { return reinterpret_cast<F>(dlsym(handle, name)); }
};

std::string read_file(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

class ContexoTest : public ::testing::Test {
 protected:
  fs::path scratch;
  void SetUp() override {
    scratch = fs::temp_directory_path() / ("contexo-test-" + std::to_string(::getpid()));
    fs::remove_all(scratch);
    fs::create_directories(scratch / "home");
    ::setenv("XDG_DATA_HOME", (scratch / "data").c_str(), 1);
    // A private hand-over folder: no editor of another test or of the user
    // takes our files.
    fs::create_directories(scratch / "run");
    fs::permissions(scratch / "run", fs::perms::owner_all, fs::perm_options::replace);
    ::setenv("XDG_RUNTIME_DIR", (scratch / "run").c_str(), 1);
    platform::registry_delete_key(RegistryRoot::LocalMachine, contexo::kHomeKey);
  }
  void TearDown() override {
    // A failed test leaves no registration for the next one.
    contexo::unregister_server();
    platform::registry_delete_key(RegistryRoot::LocalMachine, contexo::kHomeKey);
    fs::remove_all(scratch);
  }
  void set_home(const fs::path& folder) {
    ASSERT_TRUE(platform::registry_set_string(RegistryRoot::LocalMachine, contexo::kHomeKey,
                                              "HomeDir", folder.string()));
  }
  // The editor's folder at home, holding our stand-in, which records in the
  // file returned how it was started.
  fs::path stand_in_editor_at(const fs::path& home) {
    fs::create_directories(home);
    fs::create_symlink(FAKE_EDITOR, home / contexo::kEditorProgram);
    set_home(home);
    const fs::path record = scratch / "starts.txt";
    ::setenv("CONTEXO_RECORD", record.c_str(), 1);
    return record;
  }
};

int insert_item(void* host, UINT, UINT id, const char* caption) {
  auto* items = static_cast<std::vector<std::pair<UINT, std::string>>*>(host);
  items->emplace_back(id, caption);
  return 0;
}

// The file manager's part: a handler for the selection, its command invoked.
HRESULT invoke_through_host(Library& lib, const std::vector<std::string>& files) {
  auto get_class = lib.fn<decltype(&DllGetClassObject)>("DllGetClassObject");
  IClassFactory* factory = nullptr;
  if (!get_class ||
      get_class(&CLSID_SxContextMenu1, &IID_IClassFactory, reinterpret_cast<void**>(&factory)) != S_OK)
    return E_FAIL;
  IContextMenu* menu = nullptr;
  if (factory->lpVtbl->CreateInstance(factory, nullptr, &IID_IContextMenu,
                                      reinterpret_cast<void**>(&menu)) != S_OK)
    return E_FAIL;
  IShellExtInit* init = nullptr;
  menu->lpVtbl->QueryInterface(menu, &IID_IShellExtInit, reinterpret_cast<void**>(&init));
  std::vector<const char*> names;
  for (const auto& f : files) names.push_back(f.c_str());
  ShellSelection selection{names.data(), names.size()};
  HRESULT hr = init ? init->lpVtbl->Initialize(init, nullptr, &selection) : E_FAIL;
  if (hr == S_OK) {
    CMINVOKECOMMANDINFO info{sizeof(CMINVOKECOMMANDINFO), 0, nullptr, nullptr, 1};
    hr = menu->lpVtbl->InvokeCommand(menu, &info);
  }
  if (init) init->lpVtbl->Release(init);
  menu->lpVtbl->Release(menu);
  return hr;
}

// The files of watched folders that some process opened, each once, in the
// order of their first opening.
struct OpenWatch {
  int fd = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  std::map<int, fs::path> folders;
  std::vector<std::string> opened;
  ~OpenWatch() {
    if (fd >= 0) ::close(fd);
  }
  bool watch(const fs::path& folder) {
    const int wd = ::inotify_add_watch(fd, folder.c_str(), IN_OPEN);
    if (wd < 0) return false;
    folders[wd] = folder;
    return true;
  }
  void take_events(int wait_ms) {
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, wait_ms) <= 0) return;
    alignas(inotify_event) char buffer[8192];
    for (ssize_t n; (n = ::read(fd, buffer, sizeof buffer)) > 0;) {
      for (char* at = buffer; at < buffer + n;) {
        const auto* e = reinterpret_cast<const inotify_event*>(at);
        if (e->len > 0 && folders.contains(e->wd)) {
          const std::string path = (folders[e->wd] / e->name).string();
          if (std::find(opened.begin(), opened.end(), path) == opened.end())
            opened.push_back(path);
        }
        at += sizeof(inotify_event) + e->len;
      }
    }
  }
};

// The live (not ended, not zombie) children of this process running program,
// or the window program beside it that a windowed start becomes.
std::vector<pid_t> running_copies(const fs::path& program) {
  const fs::path window_program = program.parent_path() / (program.filename().string() + "-window");
  std::vector<pid_t> out;
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator("/proc", ec)) {
    const pid_t pid = std::atoi(entry.path().filename().c_str());
    if (pid <= 0) continue;
    const std::string stat = read_file(entry.path() / "stat");
    const auto close = stat.rfind(')');
    if (close == std::string::npos) continue;
    char state = 0;
    int parent = 0;
    if (std::sscanf(stat.c_str() + close + 1, " %c %d", &state, &parent) != 2) continue;
    if (parent != ::getpid() || state == 'Z') continue;
    const fs::path exe = fs::read_symlink(entry.path() / "exe", ec);
    if (ec) continue;
    if (fs::equivalent(exe, program, ec) || fs::equivalent(exe, window_program, ec)) out.push_back(pid);
  }
  return out;
}

// The current folder for a while (started programs inherit it).
struct InFolder {
  fs::path before = fs::current_path();
  explicit InFolder(const fs::path& folder) { fs::current_path(folder); }
  ~InFolder() { fs::current_path(before); }
};

// Ends whatever copies of the program the test left running, bounded.
struct StopCopies {
  fs::path program;
  ~StopCopies() {
    for (pid_t pid : running_copies(program)) ::kill(pid, SIGTERM);
    for (int i = 0; i < 100 && !running_copies(program).empty(); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    for (pid_t pid : running_copies(program)) ::kill(pid, SIGKILL);
  }
};

TEST_F(ContexoTest, HostInvokeStartsTheEditorOncePerSelectedFile) {
  const fs::path record = stand_in_editor_at(scratch / "home");

  Library lib;
  ASSERT_NE(lib.handle, nullptr) << dlerror();
  auto get_class = lib.fn<decltype(&DllGetClassObject)>("DllGetClassObject");
  auto can_unload = lib.fn<decltype(&DllCanUnloadNow)>("DllCanUnloadNow");
  ASSERT_TRUE(get_class && can_unload);

  IClassFactory* factory = nullptr;
  GUID other = CLSID_SxContextMenu1;
  other.Data1 ^= 1;
  EXPECT_EQ(get_class(&other, &IID_IClassFactory, reinterpret_cast<void**>(&factory)),
            CLASS_E_CLASSNOTAVAILABLE);
  ASSERT_EQ(get_class(&CLSID_SxContextMenu1, &IID_IClassFactory,
                      reinterpret_cast<void**>(&factory)), S_OK);

  IShellExtInit* init = nullptr;
  ASSERT_EQ(factory->lpVtbl->CreateInstance(factory, nullptr, &IID_IShellExtInit,
                                            reinterpret_cast<void**>(&init)), S_OK);
  EXPECT_EQ(can_unload(), S_FALSE);

  const char* files[] = {"/srv/a.txt", "/srv/with blank/b c.txt", "/srv/d;rm -rf x.txt"};
  ShellSelection selection{files, 3};
  ASSERT_EQ(init->lpVtbl->Initialize(init, nullptr, &selection), S_OK);

  IContextMenu* menu = nullptr;
  ASSERT_EQ(init->lpVtbl->QueryInterface(init, &IID_IContextMenu,
                                         reinterpret_cast<void**>(&menu)), S_OK);
  std::vector<std::pair<UINT, std::string>> items;
  HostMenu host{&items, insert_item};
  EXPECT_EQ(menu->lpVtbl->QueryContextMenu(menu, &host, 0, 100, 200, CMF_NORMAL), 1);
  ASSERT_EQ(items.size(), 1u);
  EXPECT_EQ(items[0].first, 100u);
  EXPECT_EQ(items[0].second, "開啟【TarvexXP】");

  CMINVOKECOMMANDINFO info{sizeof(CMINVOKECOMMANDINFO), 0, nullptr, nullptr, 1};
  ASSERT_EQ(menu->lpVtbl->InvokeCommand(menu, &info), S_OK);

  // Starts are asynchronous: wait (bounded) for the three records.
  std::vector<std::string> lines;
  wait_until([&] {
    std::stringstream s(read_file(record));
    lines.clear();
    for (std::string l; std::getline(s, l);) lines.push_back(l);
    return lines.size() >= 3;
  });
  std::sort(lines.begin(), lines.end());
  // Each start carries "--" and then exactly one argument: the whole path,
  // blanks and all.
  EXPECT_EQ(lines, (std::vector<std::string>{"2|--|/srv/a.txt", "2|--|/srv/d;rm -rf x.txt",
                                             "2|--|/srv/with blank/b c.txt"}));

  menu->lpVtbl->Release(menu);
  init->lpVtbl->Release(init);
  EXPECT_EQ(can_unload(), S_OK);
}

TEST_F(ContexoTest, RealEditorGathersTheSelectedFilesInOneRunningCopy) {
  const fs::path program = SCRIVANE_PROGRAM;
  if (program.empty()) GTEST_SKIP() << "the editor is not part of this build";
  if (!fs::exists(program)) GTEST_SKIP() << "the editor is not built: " << program;
  ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
  ASSERT_FALSE(platform::handover_listener_exists(contexo::kEditorChannel));

  // Names a shell or a command line would split or read as switches and
  // commands: each must open as the one file it names, and the command in
  // the first one must never run (it would make the file X in the editor's
  // folder).
  const fs::path docs = scratch / "docs";
  const std::vector<std::string> files = {(docs / "a.txt").string(),
                                          (docs / "with blank" / "b c.txt").string(),
                                          (docs / "report' " / "D=[dos touch \"X\"] 'x.txt").string(),
                                          (docs / "q\"uote [b]" / "it's \"/B\" /P=x.pro.txt").string(),
                                          (docs / "c.txt").string()};
  // The editor reads a file when it opens it; the later starts only hand
  // their words over and never touch the file themselves.
  OpenWatch watch;
  ASSERT_GE(watch.fd, 0);
  for (const auto& f : files) {
    fs::create_directories(fs::path(f).parent_path());
    std::ofstream(f) << "text of " << f << "\n";
  }
  for (const auto& f : files) {
    if (fs::path(f).parent_path() != docs) {
      ASSERT_TRUE(watch.watch(fs::path(f).parent_path())) << f;
    }
  }
  ASSERT_TRUE(watch.watch(docs));
  InFolder in_scratch(scratch);  // the editor's folder, where X would appear
  set_home(program.parent_path());
  StopCopies stop{program};
  Library lib;
  ASSERT_NE(lib.handle, nullptr) << dlerror();
  // Each later start waits for the running copy to take its file, so by the
  // time the command returns every file has been handed over.
  EXPECT_EQ(invoke_through_host(lib, files), S_OK);
  wait_until([&] {
    watch.take_events(0);
    return watch.opened.size() >= files.size();
  });
  watch.take_events(0);

  // All were opened, in the selection's order, by the one copy that is
  // still running and holds the channel; the other starts have ended.
  EXPECT_EQ(watch.opened, files);
  // A start that handed its file over may still be on its way out (a
  // loaded machine, the sanitizer's checks at exit).
  wait_until([&] { return running_copies(program).size() <= 1; });
  EXPECT_EQ(running_copies(program).size(), 1u);
  EXPECT_TRUE(platform::handover_listener_exists(contexo::kEditorChannel));
  EXPECT_FALSE(fs::exists(scratch / "X"));
}

TEST_F(ContexoTest, CommandStartsInSelectionOrderWithAbsoluteEditorPath) {
  set_home("/opt/suite");
  std::vector<std::vector<std::string>> starts;
  auto hr = contexo::N1Click({"/x/1", "/x/2", "/x/3"}, [&](const std::vector<std::string>& a) {
    starts.push_back(a);
    return true;
  });
  EXPECT_EQ(hr, S_OK);
  ASSERT_EQ(starts.size(), 3u);
  for (int i = 0; i < 3; ++i)
    EXPECT_EQ(starts[i], (std::vector<std::string>{"/opt/suite/scrivane", "--",
                                                   "/x/" + std::to_string(i + 1)}));
}

TEST_F(ContexoTest, RefusesWithoutTheEditorsFolder) {
  int calls = 0;
  auto starter = [&](const std::vector<std::string>&) { return ++calls, true; };
  EXPECT_EQ(contexo::N1Click({"/x/1"}, starter), E_FAIL);  // no key at all
  set_home("");
  EXPECT_EQ(contexo::N1Click({"/x/1"}, starter), E_FAIL);  // empty value
  set_home("relative/folder");
  EXPECT_EQ(contexo::N1Click({"/x/1"}, starter), E_FAIL);  // not an absolute place
  EXPECT_EQ(calls, 0);
}

TEST_F(ContexoTest, RegistrationIsUndoneByUnregistration) {
  set_home(scratch / "home");
  Library lib;
  ASSERT_NE(lib.handle, nullptr) << dlerror();
  auto reg = lib.fn<decltype(&DllRegisterServer)>("DllRegisterServer");
  auto unreg = lib.fn<decltype(&DllUnregisterServer)>("DllUnregisterServer");
  ASSERT_TRUE(reg && unreg);
  fs::path store = platform::settings_folder() / "registry.ini";
  const std::string before = read_file(store);

  ASSERT_EQ(reg(), S_OK);
  const std::string clsid = contexo::guid_text(CLSID_SxContextMenu1);
  EXPECT_EQ(clsid, "{36DF3E90-4AC9-42E7-9B48-73A3EA110B94}");
  EXPECT_EQ(platform::registry_get_string(RegistryRoot::ClassesRoot, "CLSID\\" + clsid, ""),
            "Velnor Context Menu Handler");
  EXPECT_EQ(platform::registry_get_string(RegistryRoot::ClassesRoot,
                                          "*\\shellex\\ContextMenuHandlers\\QXContextMenu", ""),
            clsid);
  EXPECT_EQ(platform::registry_get_string(
                RegistryRoot::ClassesRoot,
                "TypeLib\\{57B2CDCD-48B7-466C-A072-CDF4C20328C3}\\1.0", ""),
            "Contexo Library");
  auto server = platform::registry_get_string(RegistryRoot::ClassesRoot,
                                              "CLSID\\" + clsid + "\\InprocServer32", "");
  ASSERT_TRUE(server);
  EXPECT_TRUE(fs::equivalent(*server, CONTEXO_LIBRARY));
  const std::string entry = read_file(contexo::desktop_entry_path());
  EXPECT_NE(entry.find("Exec=\"" + (scratch / "home" / "scrivane").string() + "\" -- %f\n"),
            std::string::npos) << entry;

  ASSERT_EQ(unreg(), S_OK);
  EXPECT_FALSE(fs::exists(contexo::desktop_entry_path()));
  EXPECT_FALSE(platform::registry_key_exists(RegistryRoot::ClassesRoot, "CLSID\\" + clsid));
  EXPECT_EQ(read_file(store), before);
}

// The user's one command: installs the entries for the editor beside the
// library (no HomeDir needed), valid for the desktop's own checker, and
// removes them again.
TEST_F(ContexoTest, RegisterCommandInstallsAndRemovesTheEntries) {
  const fs::path bin = fs::path(REGISTER_PROGRAM).parent_path();
  if (!fs::exists(bin / contexo::kEditorProgram)) GTEST_SKIP() << "the editor is not part of this build";
  ASSERT_EQ(std::system(("'" + std::string(REGISTER_PROGRAM) + "' > /dev/null").c_str()), 0);
  const auto entries = contexo::file_manager_entry_paths();
  const fs::path app = contexo::desktop_entry_path();
  for (const auto& path : {app, entries.dolphin, entries.nemo, entries.nautilus})
    EXPECT_TRUE(fs::exists(path)) << path;
  EXPECT_EQ(app.parent_path().parent_path(), scratch / "data");
  const std::string entry = read_file(app);
  EXPECT_NE(entry.find("Exec=\"" + (bin / contexo::kEditorProgram).string() + "\" -- %f\n"), std::string::npos)
      << entry;
  EXPECT_EQ(platform::registry_get_string(RegistryRoot::LocalMachine, contexo::kHomeKey, "HomeDir"), bin.string());
  const std::string validate = "desktop-file-validate '" + app.string() + "' > '" + (scratch / "v.txt").string() + "' 2>&1";
  EXPECT_EQ(std::system(validate.c_str()), 0) << read_file(scratch / "v.txt");

  ASSERT_EQ(std::system(("'" + std::string(REGISTER_PROGRAM) + "' --remove > /dev/null").c_str()), 0);
  for (const auto& path : {app, entries.dolphin, entries.nemo, entries.nautilus})
    EXPECT_FALSE(fs::exists(path)) << path;
  // Nothing it made is left: no folder of the entries, no HomeDir.
  EXPECT_TRUE(fs::is_empty(scratch / "data"));
  EXPECT_FALSE(platform::registry_get_string(RegistryRoot::LocalMachine, contexo::kHomeKey, "HomeDir"));
  EXPECT_FALSE(platform::registry_key_exists(RegistryRoot::LocalMachine, contexo::kHomeKey));
}

// With no HomeDir and no editor beside the library there is nothing to
// start: registering says so instead of reporting success.
TEST_F(ContexoTest, RegisteringWithoutAnEditorFails) {
  const fs::path lonely = scratch / "lonely";
  fs::create_directories(lonely);
  EXPECT_FALSE(contexo::register_server((lonely / "libcontexo.so").string()));
  EXPECT_FALSE(fs::exists(contexo::desktop_entry_path()));
  EXPECT_FALSE(fs::exists(contexo::file_manager_entry_paths().nautilus));
  EXPECT_FALSE(platform::registry_get_string(RegistryRoot::LocalMachine, contexo::kHomeKey, "HomeDir"));
  contexo::unregister_server();
}

// What contexo-register says and leaves, run as the user runs it, with each
// place it writes made to fail in turn: a read-only or full data folder, a
// FIFO as the registry's store. It ends 1 without waiting, names the folder
// or file and the reason, and what it wrote is taken back: the store byte
// for byte as before, no entry, no folder made for one. --remove that
// cannot remove an entry names it and why.
TEST_F(ContexoTest, TheRegisterCommandTakesBackWhatItWroteWhenItFails) {
  if (::geteuid() != 0 || std::system("unshare -m --propagation private true 2> /dev/null") != 0)
    GTEST_SKIP() << "read-only and full file systems need root and a private mount (unshare -m)";
  set_home(scratch / "home");
  const fs::path store = platform::settings_folder() / "registry.ini";
  const std::string before = read_file(store);
  const fs::path data = scratch / "data";
  fs::create_directories(data);
  // Runs the register command after setup, in a mount namespace of its own
  // where data may be mounted; what it said, and its status. The data
  // folder's names as the command left them are in "after".
  const auto run = [&](const std::string& setup, const std::string& switches) {
    const fs::path said = scratch / "said.txt", script = scratch / "run.sh";
    std::ofstream(script) << "set -e\n"
                          << setup << "\nls -A '" << data.string() << "' > '" << (scratch / "before").string()
                          << "'\nset +e\ntimeout 60 '" << REGISTER_PROGRAM << "' " << switches << " > '"
                          << said.string() << "' 2>&1\necho $? >> '" << said.string() << "'\nls -A '"
                          << data.string() << "' > '" << (scratch / "after").string() << "'\n";
    const std::string command = "unshare -m --propagation private sh '" + script.string() + "'";
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
    return read_file(said);
  };
  const std::string mount = "mount -t tmpfs -o size=256k tmpfs '" + data.string() + "'";
  struct Case {
    const char* what;
    std::string setup, said;
  } const cases[] = {
      {"a read-only data folder", mount + "; mount -o remount,ro '" + data.string() + "'",
       (data / "applications").string() + ": Read-only file system"},
      {"a full data folder", mount + "; head -c 300000 /dev/zero > '" + (data / "filler").string() + "' || true",
       "No space left on device"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string said = run(c.setup, "");
    EXPECT_NE(said.find("no entry was installed"), std::string::npos) << said;
    EXPECT_NE(said.find(c.said), std::string::npos) << said;
    EXPECT_NE(said.find("what was written was taken back"), std::string::npos) << said;
    EXPECT_TRUE(said.ends_with("\n1\n")) << said;
    EXPECT_EQ(read_file(store), before);
    EXPECT_EQ(read_file(scratch / "after"), read_file(scratch / "before"));
  }

  // The store a FIFO: no waiting for a writer, the store named.
  const fs::path moved = scratch / "registry.kept";
  fs::rename(store, moved);
  ASSERT_EQ(::mkfifo(store.c_str(), 0600), 0);
  const std::string said = run("true", "");
  EXPECT_NE(said.find("registry.ini: not a regular file"), std::string::npos) << said;
  EXPECT_TRUE(said.ends_with("\n1\n")) << said;
  EXPECT_TRUE(fs::is_empty(data));
  fs::remove(store);
  fs::rename(moved, store);

  // Entries that cannot be removed: named, with the reason.
  ASSERT_TRUE(contexo::register_server(CONTEXO_LIBRARY));
  const fs::path app = contexo::desktop_entry_path();
  const std::string copy = "cp -a '" + data.string() + "/.' '" + (scratch / "copy").string() + "'";
  const std::string removed = run(copy + "; " + mount + "; cp -a '" + (scratch / "copy").string() + "/.' '" +
                                      data.string() + "'; mount -o remount,ro '" + data.string() + "'",
                                  "--remove");
  EXPECT_NE(removed.find("could not all be removed"), std::string::npos) << removed;
  EXPECT_NE(removed.find(app.string()), std::string::npos) << removed;
  EXPECT_NE(removed.find("Read-only file system"), std::string::npos) << removed;
  EXPECT_TRUE(removed.ends_with("\n1\n")) << removed;
}

// Registering also installs the file managers' own entries (Dolphin, Nemo,
// Nautilus); each starts the editor once with every selected file, in
// order; unregistering removes them.
TEST_F(ContexoTest, FileManagerEntriesOpenTheSelectionInOneEditor) {
  const fs::path home = scratch / "my editor's home";
  const fs::path record = stand_in_editor_at(home);
  ASSERT_TRUE(contexo::register_server(CONTEXO_LIBRARY));
  const auto entries = contexo::file_manager_entry_paths();
  const std::string editor = (home / contexo::kEditorProgram).string();

  const std::string dolphin = read_file(entries.dolphin);
  EXPECT_NE(dolphin.find("X-KDE-ServiceTypes=KonqPopupMenu/Plugin\n"), std::string::npos) << dolphin;
  EXPECT_NE(dolphin.find("Name=開啟【TarvexXP】\n"), std::string::npos) << dolphin;
  EXPECT_NE(dolphin.find("Exec=\"" + editor + "\" -- %F\n"), std::string::npos) << dolphin;
  const std::string nemo = read_file(entries.nemo);
  EXPECT_NE(nemo.find("[Nemo Action]\n"), std::string::npos) << nemo;
  EXPECT_NE(nemo.find("Exec=\"" + editor + "\" -- %F\n"), std::string::npos) << nemo;
  EXPECT_EQ(entries.nautilus.filename().string(), "開啟【TarvexXP】");
  EXPECT_NE(fs::status(entries.nautilus).permissions() & fs::perms::owner_exec, fs::perms::none);
  EXPECT_NE(fs::status(entries.dolphin).permissions() & fs::perms::owner_exec, fs::perms::none);

  // The Nautilus script as Nautilus runs it: the selection as its arguments,
  // passed on after "--" each as it came.
  const std::string cmd = "'" + entries.nautilus.string() + "' /d/one.txt '/d/two words.txt' '/d/it'\\''s \"/B\" [x].txt'";
  ASSERT_EQ(std::system(cmd.c_str()), 0);
  EXPECT_EQ(read_file(record), "4|--|/d/one.txt|/d/two words.txt|/d/it's \"/B\" [x].txt\n");

  ASSERT_TRUE(contexo::unregister_server());
  for (const auto& path : {entries.dolphin, entries.nemo, entries.nautilus}) EXPECT_FALSE(fs::exists(path)) << path;
}

// A file at an entry's place that registering did not make (the user's own
// script of that name, a link into their own folders) is never written over
// and never removed: registering refuses before it writes anything, and
// unregistering takes only its own entries.
TEST_F(ContexoTest, TheUsersFilesAtTheEntriesPlacesAreLeftAlone) {
  const fs::path home = scratch / "home";
  stand_in_editor_at(home);
  const auto entries = contexo::file_manager_entry_paths();
  const fs::path mine = scratch / "mine.txt";
  for (const fs::path& place : {contexo::desktop_entry_path(), entries.dolphin, entries.nemo, entries.nautilus}) {
    for (const bool as_link : {false, true}) {
      SCOPED_TRACE(place.string() + (as_link ? " (a link)" : ""));
      { std::ofstream(mine, std::ios::binary) << "the user's own\n"; }
      fs::create_directories(place.parent_path());
      if (as_link)
        fs::create_symlink(mine, place);
      else
        fs::copy_file(mine, place);
      EXPECT_FALSE(contexo::register_server(CONTEXO_LIBRARY));
      EXPECT_EQ(read_file(place), "the user's own\n");
      EXPECT_EQ(fs::is_symlink(place), as_link);
      EXPECT_EQ(read_file(mine), "the user's own\n");
      EXPECT_FALSE(platform::registry_key_exists(RegistryRoot::ClassesRoot,
                                                 "CLSID\\" + contexo::guid_text(CLSID_SxContextMenu1)));

      // Registered while the place was free, then the user's file took it.
      fs::remove(place);
      ASSERT_TRUE(contexo::register_server(CONTEXO_LIBRARY));
      fs::remove(place);
      if (as_link)
        fs::create_symlink(mine, place);
      else
        fs::copy_file(mine, place);
      EXPECT_TRUE(contexo::unregister_server());
      EXPECT_EQ(read_file(place), "the user's own\n");
      EXPECT_EQ(read_file(mine), "the user's own\n");
      for (const fs::path& other : {contexo::desktop_entry_path(), entries.dolphin, entries.nemo, entries.nautilus}) {
        if (other == place) continue;
        EXPECT_FALSE(fs::exists(fs::symlink_status(other))) << other;
      }
      fs::remove(place);
    }
  }
}

// An entry of ours that another user now owns (the file was given away,
// or the data folder is shared) is theirs: unregistering leaves it, and
// registering does not write over it.
TEST_F(ContexoTest, AnEntryAnotherUserOwnsIsLeftAlone) {
  if (::geteuid() != 0) GTEST_SKIP() << "giving a file to another user needs root";
  stand_in_editor_at(scratch / "home");
  ASSERT_TRUE(contexo::register_server(CONTEXO_LIBRARY));
  const fs::path place = contexo::desktop_entry_path();
  const std::string made = read_file(place);
  ASSERT_EQ(::chown(place.c_str(), 65534, 65534), 0);
  EXPECT_TRUE(contexo::unregister_server());
  EXPECT_EQ(read_file(place), made);
  EXPECT_FALSE(contexo::register_server(CONTEXO_LIBRARY));
  EXPECT_EQ(read_file(place), made);
  fs::remove(place);
}

// A relative data folder names no place: the entries go under the home
// folder, where unregistering finds them whatever the current folder is.
TEST_F(ContexoTest, ARelativeDataFolderIsIgnored) {
  // The settings stay where they are while HOME changes.
  struct Home {
    std::string before = std::getenv("HOME") ? std::getenv("HOME") : "";
    const char* pinned = std::getenv("SCRIVANE_HOME");
    std::string pinned_before = pinned ? pinned : "";
    Home() { ::setenv("SCRIVANE_HOME", platform::settings_folder().c_str(), 1); }
    ~Home() {
      ::setenv("HOME", before.c_str(), 1);
      if (pinned_before.empty())
        ::unsetenv("SCRIVANE_HOME");
      else
        ::setenv("SCRIVANE_HOME", pinned_before.c_str(), 1);
    }
  } restore;
  const fs::path home = scratch / "home";
  stand_in_editor_at(home);
  ::setenv("HOME", (scratch / "user").c_str(), 1);
  ::setenv("XDG_DATA_HOME", "share", 1);
  InFolder there(scratch);  // whatever goes wrong stays in the scratch folder
  ASSERT_TRUE(contexo::register_server(CONTEXO_LIBRARY));
  EXPECT_EQ(contexo::desktop_entry_path(), scratch / "user/.local/share/applications/contexo-qxcontextmenu.desktop");
  EXPECT_TRUE(fs::exists(contexo::desktop_entry_path()));
  EXPECT_FALSE(fs::exists(scratch / "share"));
  EXPECT_TRUE(contexo::unregister_server());
  EXPECT_FALSE(fs::exists(contexo::desktop_entry_path()));
  ::setenv("HOME", "relative", 1);
  EXPECT_FALSE(contexo::register_server(CONTEXO_LIBRARY));
  ::setenv("XDG_DATA_HOME", (scratch / "data").c_str(), 1);
}

// An editor folder with the characters that desktop entries and shell words
// escape: the entries stay valid and, read as the desktop reads them, start
// that editor with the selected files. (No "%": the desktop's loader looks
// for the program before it undoes "%%".)
TEST_F(ContexoTest, EntriesForAnOddEditorFolderStartThatEditor) {
  if (std::system("command -v gio > /dev/null") != 0) GTEST_SKIP() << "no gio to start a desktop entry";
  const fs::path home = scratch / "a $HOME \"q\" `x` \\b";
  const fs::path record = stand_in_editor_at(home);
  ASSERT_TRUE(contexo::register_server(CONTEXO_LIBRARY));
  const fs::path app = contexo::desktop_entry_path();
  const std::string validate = "desktop-file-validate '" + app.string() + "' > '" + (scratch / "v.txt").string() + "' 2>&1";
  EXPECT_EQ(std::system(validate.c_str()), 0) << read_file(scratch / "v.txt") << read_file(app);

  // Nemo reads its action as a key file and splits the Exec line as a shell
  // would, as the desktop does an application's Exec line.
  const std::string nemo = read_file(contexo::file_manager_entry_paths().nemo);
  const auto exec = nemo.find("\nExec=");
  ASSERT_NE(exec, std::string::npos) << nemo;
  const std::string nemo_exec = nemo.substr(exec + 6, nemo.find('\n', exec + 1) - exec - 6);
  const fs::path nemo_as_app = scratch / "nemo-as-app.desktop";
  std::ofstream(nemo_as_app) << "[Desktop Entry]\nType=Application\nName=n\nExec=" << nemo_exec << "\n";

  for (const fs::path& entry : {app, nemo_as_app}) {
    SCOPED_TRACE(entry.string());
    fs::remove(record);
    const std::string launch = "gio launch '" + entry.string() + "' '/d/two words.txt' > /dev/null 2>&1";
    ASSERT_EQ(std::system(launch.c_str()), 0) << read_file(entry);
    ASSERT_TRUE(wait_until([&] { return read_file(record).find('\n') != std::string::npos; },
                           std::chrono::seconds(20)))
        << read_file(entry);
    EXPECT_EQ(read_file(record), "2|--|/d/two words.txt\n");
  }
  contexo::unregister_server();
}

}  // namespace
