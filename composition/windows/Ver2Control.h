// SPDX-License-Identifier: Apache-2.0
#pragma once
// The Ver2 control as a COM object: the panel behind IDispatch (dispatch ids and names from the
// type library), and the interfaces a form container needs to site it, activate it in place,
// size it, draw it and save the form. Created without a container it works windowless.
#include <ocidl.h>
#include <olectl.h>

#include <memory>

#include "platform/windows/Win32.h"

namespace ver2 {

// Creates a control and answers the interface asked for (the class factory's work).
HRESULT createVer2Control(IUnknown* outer, REFIID riid, void** object);

}  // namespace ver2
