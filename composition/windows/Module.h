// SPDX-License-Identifier: Apache-2.0
#pragma once
// What the whole library shares: its instance handle, the count of living objects and locks
// (DllCanUnloadNow answers by it), and the type library embedded as resource TYPELIB 1.
#include <oaidl.h>

#include <string>

#include "platform/windows/Win32.h"

namespace ver2 {

HINSTANCE moduleInstance();
std::wstring modulePath();
void lockModule();
void unlockModule();
long moduleLocks();
// The type information of one type of the embedded library, AddRef'ed; nullptr (and the load's
// error in `hr`) when the library cannot be loaded.
ITypeInfo* typeInfoOf(REFGUID guid, HRESULT* hr = nullptr);
// The embedded library itself, AddRef'ed, or nullptr.
ITypeLib* typeLibrary(HRESULT* hr = nullptr);

}  // namespace ver2
