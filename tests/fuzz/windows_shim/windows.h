// The declarations of <windows.h> that the console's key decoder uses, with
// their documented values, so that the decoder builds on Linux for its fuzz
// target (tests/fuzz/console_keys_fuzz.cpp). Only that target includes it.
// A decoder that uses one more name of <windows.h> adds it here.
#pragma once

#include <cstdint>

using WORD = std::uint16_t;
using DWORD = std::uint32_t;
using WINBOOL = int;
using WCHAR = wchar_t;
using CHAR = char;

// wchar_t is 16 bits on Windows; a code unit from the record stays below 0x10000.
struct KEY_EVENT_RECORD {
    WINBOOL bKeyDown;
    WORD wRepeatCount;
    WORD wVirtualKeyCode;
    WORD wVirtualScanCode;
    union {
        char16_t UnicodeChar;
        CHAR AsciiChar;
    } uChar;
    DWORD dwControlKeyState;
};

#define SHIFT_PRESSED 0x10
#define VK_APPS 0x5D
#define VK_BACK 0x08
#define VK_CAPITAL 0x14
#define VK_CLEAR 0x0C
#define VK_CONTROL 0x11
#define VK_DELETE 0x2E
#define VK_DOWN 0x28
#define VK_END 0x23
#define VK_ESCAPE 0x1B
#define VK_F1 0x70
#define VK_F10 0x79
#define VK_F11 0x7A
#define VK_F12 0x7B
#define VK_F2 0x71
#define VK_F3 0x72
#define VK_F4 0x73
#define VK_F5 0x74
#define VK_F6 0x75
#define VK_F7 0x76
#define VK_F8 0x77
#define VK_F9 0x78
#define VK_HOME 0x24
#define VK_INSERT 0x2D
#define VK_LCONTROL 0xA2
#define VK_LEFT 0x25
#define VK_LMENU 0xA4
#define VK_LSHIFT 0xA0
#define VK_LWIN 0x5B
#define VK_MENU 0x12
#define VK_NEXT 0x22
#define VK_NUMLOCK 0x90
#define VK_PRIOR 0x21
#define VK_RCONTROL 0xA3
#define VK_RETURN 0x0D
#define VK_RIGHT 0x27
#define VK_RMENU 0xA5
#define VK_RSHIFT 0xA1
#define VK_RWIN 0x5C
#define VK_SCROLL 0x91
#define VK_SHIFT 0x10
#define VK_TAB 0x09
#define VK_UP 0x26
