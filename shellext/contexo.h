#pragma once
// Contexo: the file manager's context-menu entry that opens the selected
// files in the editor.
#include "shellext/com.h"

#define CONTEXO_EXPORT __attribute__((visibility("default")))

extern "C" {
CONTEXO_EXPORT HRESULT DllGetClassObject(const CLSID* clsid, const IID* iid, void** out);
CONTEXO_EXPORT HRESULT DllCanUnloadNow(void);
CONTEXO_EXPORT HRESULT DllRegisterServer(void);
CONTEXO_EXPORT HRESULT DllUnregisterServer(void);
// Why the last DllRegisterServer or DllUnregisterServer failed (the file or
// folder and the reason), for contexo-register to say; "" after one that
// worked. Valid until the next of those calls.
CONTEXO_EXPORT const char* ContexoRegistrationProblem(void);
}

// The handler's class identifier and the library identifier.
extern const CLSID CLSID_SxContextMenu1;
extern const GUID LIBID_Contexo;
