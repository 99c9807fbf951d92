// SPDX-License-Identifier: Apache-2.0
#pragma once
// The toolchain's Windows headers, without the macros that would rename the panel's own names
// (windows.h maps MessageBox to MessageBoxW).
#include <objbase.h>
#include <oleauto.h>
#include <windows.h>
#undef MessageBox
