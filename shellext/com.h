#pragma once
// A minimal COM-style object model: interfaces are structs whose first member
// points to a table of function pointers, objects are reference counted, and
// classes and interfaces are named by GUIDs. Enough for a file manager host
// to load the handler, initialise it with a selection and invoke its command.
#include <cstddef>
#include <cstdint>

extern "C" {

typedef std::int32_t HRESULT;
typedef std::uint32_t ULONG;
typedef std::uint32_t UINT;

#define S_OK ((HRESULT)0)
#define S_FALSE ((HRESULT)1)
#define E_NOTIMPL ((HRESULT)0x80004001)
#define E_NOINTERFACE ((HRESULT)0x80004002)
#define E_POINTER ((HRESULT)0x80004003)
#define E_FAIL ((HRESULT)0x80004005)
#define E_INVALIDARG ((HRESULT)0x80070057)
#define E_OUTOFMEMORY ((HRESULT)0x8007000E)
#define CLASS_E_NOAGGREGATION ((HRESULT)0x80040110)
#define CLASS_E_CLASSNOTAVAILABLE ((HRESULT)0x80040111)
#define SELFREG_E_CLASS ((HRESULT)0x80040201)

struct GUID {
  std::uint32_t Data1;
  std::uint16_t Data2;
  std::uint16_t Data3;
  std::uint8_t Data4[8];
};
typedef GUID IID;
typedef GUID CLSID;

struct IUnknown;
struct IUnknownVtbl {
  HRESULT (*QueryInterface)(IUnknown* self, const IID* iid, void** out);
  ULONG (*AddRef)(IUnknown* self);
  ULONG (*Release)(IUnknown* self);
};
struct IUnknown { const IUnknownVtbl* lpVtbl; };

struct IClassFactory;
struct IClassFactoryVtbl {
  HRESULT (*QueryInterface)(IClassFactory* self, const IID* iid, void** out);
  ULONG (*AddRef)(IClassFactory* self);
  ULONG (*Release)(IClassFactory* self);
  HRESULT (*CreateInstance)(IClassFactory* self, IUnknown* outer, const IID* iid, void** out);
  HRESULT (*LockServer)(IClassFactory* self, int lock);
};
struct IClassFactory { const IClassFactoryVtbl* lpVtbl; };

// What the file manager hands the handler: the selected files, full paths in
// the file manager's order (UTF-8, as the desktop speaks it).
struct ShellSelection {
  const char* const* files;
  std::size_t count;
};

struct IShellExtInit;
struct IShellExtInitVtbl {
  HRESULT (*QueryInterface)(IShellExtInit* self, const IID* iid, void** out);
  ULONG (*AddRef)(IShellExtInit* self);
  ULONG (*Release)(IShellExtInit* self);
  HRESULT (*Initialize)(IShellExtInit* self, const char* folder, const ShellSelection* selection);
};
struct IShellExtInit { const IShellExtInitVtbl* lpVtbl; };

// The host's menu: the handler adds its items through this callback.
struct HostMenu {
  void* host;
  // Inserts an item with a command id and a caption (UTF-8) at position index.
  int (*insert_item)(void* host, UINT index, UINT command_id, const char* caption);
};

#define CMF_NORMAL 0x0
#define CMF_DEFAULTONLY 0x1
#define GCS_VERBA 0x0
#define GCS_HELPTEXTA 0x1

struct CMINVOKECOMMANDINFO {
  std::uint32_t cbSize;
  std::uint32_t fMask;
  const char* lpVerb;   // a command offset when below 0x10000, else a verb name
  const char* lpDirectory;
  int nShow;
};

struct IContextMenu;
struct IContextMenuVtbl {
  HRESULT (*QueryInterface)(IContextMenu* self, const IID* iid, void** out);
  ULONG (*AddRef)(IContextMenu* self);
  ULONG (*Release)(IContextMenu* self);
  // Returns a success code whose low 16 bits count the ids used.
  HRESULT (*QueryContextMenu)(IContextMenu* self, HostMenu* menu, UINT index, UINT id_first,
                              UINT id_last, UINT flags);
  HRESULT (*InvokeCommand)(IContextMenu* self, const CMINVOKECOMMANDINFO* info);
  HRESULT (*GetCommandString)(IContextMenu* self, std::uintptr_t command, UINT type,
                              UINT* reserved, char* name, UINT size);
};
struct IContextMenu { const IContextMenuVtbl* lpVtbl; };

extern const IID IID_IUnknown;
extern const IID IID_IClassFactory;
extern const IID IID_IShellExtInit;
extern const IID IID_IContextMenu;

}  // extern "C"

bool operator==(const GUID& a, const GUID& b);
