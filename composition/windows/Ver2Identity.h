// SPDX-License-Identifier: Apache-2.0
#pragma once
// The control's fixed identities: installers and hosts rely on them, so they never change.
#include "platform/windows/Win32.h"

namespace ver2 {

// {3AE04E64-11CF-4846-8BFA-357477CE2D54}: the class of the control.
inline constexpr CLSID kClsidVer2 = {
    0x3ae04e64, 0x11cf, 0x4846, {0x8b, 0xfa, 0x35, 0x74, 0x77, 0xce, 0x2d, 0x54}};
// {F2471D0F-4937-4374-A036-66E0EFDE411D}, version 2.0: its type library.
inline constexpr GUID kLibidVer2 = {
    0xf2471d0f, 0x4937, 0x4374, {0xa0, 0x36, 0x66, 0xe0, 0xef, 0xde, 0x41, 0x1d}};
inline constexpr WORD kLibMajor = 2, kLibMinor = 0;
// {0AB335ED-C729-48B2-89FC-3E1AD0B06A2A}: the dispatch interface _Ver2.
inline constexpr IID kIidVer2 = {
    0x0ab335ed, 0xc729, 0x48b2, {0x89, 0xfc, 0x3e, 0x1a, 0xd0, 0xb0, 0x6a, 0x2a}};
// {84CD6F1C-695A-405F-BDFF-41A993CDD1D7}: the empty source interface __Ver2.
inline constexpr IID kDiidVer2Events = {
    0x84cd6f1c, 0x695a, 0x405f, {0xbd, 0xff, 0x41, 0xa9, 0x93, 0xcd, 0xd1, 0xd7}};

inline constexpr const wchar_t* kClsidText = L"{3AE04E64-11CF-4846-8BFA-357477CE2D54}";
inline constexpr const wchar_t* kLibidText = L"{F2471D0F-4937-4374-A036-66E0EFDE411D}";
inline constexpr const wchar_t* kProgId = L"Ver2.Ver2";
inline constexpr const wchar_t* kProgIdVersioned = L"Ver2.Ver2.2";
inline constexpr const wchar_t* kUserType = L"Ver2 Control";

}  // namespace ver2
