// The exports of the in-process server: the class object, the unload test,
// registration and why it failed.
#include <dlfcn.h>

#include <cstdio>
#include <new>
#include <string>

#include "shellext/contexo.h"
#include "shellext/context_menu.h"
#include "shellext/registration.h"

namespace {

std::atomic<long> server_locks{0};

HRESULT factory_query(IClassFactory* self, const IID* iid, void** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  if (!iid) return E_INVALIDARG;
  if (*iid == IID_IUnknown || *iid == IID_IClassFactory) {
    *out = self;
    return S_OK;
  }
  return E_NOINTERFACE;
}
// The factory is a static object: its count only tells the caller it is alive.
ULONG factory_add_ref(IClassFactory*) { return 2; }
ULONG factory_release(IClassFactory*) { return 1; }

HRESULT factory_create(IClassFactory*, IUnknown* outer, const IID* iid, void** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  if (outer) return CLASS_E_NOAGGREGATION;
  auto* handler = new (std::nothrow) contexo::ContextMenuHandler();
  if (!handler) return E_OUTOFMEMORY;
  HRESULT hr = handler->query(iid, out);
  handler->release();  // the caller's reference (if any) keeps it alive
  return hr;
}

HRESULT factory_lock(IClassFactory*, int lock) {
  if (lock)
    ++server_locks;
  else
    --server_locks;
  return S_OK;
}

const IClassFactoryVtbl kFactoryVtbl = {factory_query, factory_add_ref, factory_release,
                                        factory_create, factory_lock};
IClassFactory factory = {&kFactoryVtbl};

std::string library_path() {
  Dl_info info{};
  if (dladdr(reinterpret_cast<void*>(&DllGetClassObject), &info) && info.dli_fname)
    return info.dli_fname;
  return {};
}

}  // namespace

extern "C" {

HRESULT DllGetClassObject(const CLSID* clsid, const IID* iid, void** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  if (!clsid || !(*clsid == CLSID_SxContextMenu1)) return CLASS_E_CLASSNOTAVAILABLE;
  return factory_query(&factory, iid, out);
}

HRESULT DllCanUnloadNow(void) {
  return contexo::live_objects == 0 && server_locks == 0 ? S_OK : S_FALSE;
}

HRESULT DllRegisterServer(void) {
  return contexo::register_server(library_path()) ? S_OK : SELFREG_E_CLASS;
}

HRESULT DllUnregisterServer(void) {
  return contexo::unregister_server() ? S_OK : SELFREG_E_CLASS;
}

const char* ContexoRegistrationProblem(void) { return contexo::registration_problem().c_str(); }

}  // extern "C"
