// Window messages, their parameters and virtual-key codes, numbered as the engine expects them.
#pragma once

#include <cstdint>

namespace platform {

using WParam = std::uintptr_t;
using LParam = std::intptr_t;
using LResult = std::intptr_t;

// Messages the back ends deliver to window procedures.
enum : std::uint32_t {
    WM_DESTROY = 0x0002,
    WM_SIZE = 0x0005,
    WM_SETFOCUS = 0x0007,
    WM_KILLFOCUS = 0x0008,
    WM_SETTEXT = 0x000C,
    WM_PAINT = 0x000F,
    WM_CLOSE = 0x0010,
    WM_QUIT = 0x0012,
    WM_ERASEBKGND = 0x0014,
    // Posted to the UI thread (window 0) when the desktop asks the program to end at once,
    // as a terminal's Ctrl+C or a service manager's stop does: nobody is asked, nothing waits.
    WM_ENDSESSION = 0x0016,
    WM_GETMINMAXINFO = 0x0024,
    // Sent (never posted) while the pointer resizes a window by an edge: wParam the hit-test
    // code of the edge, lParam the size the pointer asks for (as WM_SIZE's); the answer is
    // the size the window takes, the same way, or 0 for the one asked.
    WM_SIZING = 0x0214,
    // Posted to the UI thread (window 0) when another start of the program on the same data
    // folder asks this one to show itself.
    WM_ACTIVATEAPP = 0x001C,
    WM_NCHITTEST = 0x0084,
    WM_NCLBUTTONDBLCLK = 0x00A3,
    WM_KEYDOWN = 0x0100,
    WM_KEYUP = 0x0101,
    WM_CHAR = 0x0102,
    WM_SYSCOMMAND = 0x0112,
    WM_TIMER = 0x0113,
    WM_MOUSEMOVE = 0x0200,
    WM_LBUTTONDOWN = 0x0201,
    WM_LBUTTONUP = 0x0202,
    WM_RBUTTONDOWN = 0x0204,
    WM_RBUTTONUP = 0x0205,
    WM_MBUTTONDOWN = 0x0207,
    WM_MBUTTONUP = 0x0208,
    WM_CAPTURECHANGED = 0x0215,
    WM_MOUSELEAVE = 0x02A3,
    // Posted to the UI thread (window 0) when work done on another thread has something for
    // it to run (engine/ui_tasks.h).
    WM_APP_TASKS = 0x8000,
};

// WM_SIZE kinds.
enum : WParam { SIZE_RESTORED = 0, SIZE_MINIMIZED = 1, SIZE_MAXIMIZED = 2 };

// WM_SYSCOMMAND commands.
enum : WParam { SC_MOVE = 0xF010, SC_MAXIMIZE = 0xF030, SC_KEYMENU = 0xF100 };

// WM_NCHITTEST answers.
enum : LResult {
    HTCLIENT = 1,
    HTCAPTION = 2,
    // The edges and corners a window is resized by.
    HTLEFT = 10,
    HTRIGHT = 11,
    HTTOP = 12,
    HTTOPLEFT = 13,
    HTTOPRIGHT = 14,
    HTBOTTOM = 15,
    HTBOTTOMLEFT = 16,
    HTBOTTOMRIGHT = 17,
};

// Virtual-key codes.
enum : int {
    VK_LBUTTON = 0x01,  // the mouse buttons, for the live key state
    VK_RBUTTON = 0x02,
    VK_MBUTTON = 0x04,
    VK_BACK = 0x08,
    VK_TAB = 0x09,
    VK_RETURN = 0x0D,
    VK_SHIFT = 0x10,
    VK_CONTROL = 0x11,
    VK_MENU = 0x12,
    VK_PAUSE = 0x13,
    VK_ESCAPE = 0x1B,
    VK_SPACE = 0x20,
    VK_PRIOR = 0x21,
    VK_NEXT = 0x22,
    VK_END = 0x23,
    VK_HOME = 0x24,
    VK_LEFT = 0x25,
    VK_UP = 0x26,
    VK_RIGHT = 0x27,
    VK_DOWN = 0x28,
    VK_INSERT = 0x2D,
    VK_DELETE = 0x2E,
    VK_NUMPAD0 = 0x60,
    VK_MULTIPLY = 0x6A,
    VK_ADD = 0x6B,
    VK_SUBTRACT = 0x6D,
    VK_DECIMAL = 0x6E,
    VK_DIVIDE = 0x6F,
    VK_F1 = 0x70,
    VK_LSHIFT = 0xA0,
    VK_RSHIFT = 0xA1,
    VK_LCONTROL = 0xA2,
    VK_RCONTROL = 0xA3,
    VK_OEM_PLUS = 0xBB,
    VK_OEM_MINUS = 0xBD,
};

// Mouse messages carry the client position in lParam: x in the low word, y in the high word,
// both signed 16-bit, as a window procedure expects.
constexpr LParam MakePointParam(int x, int y) {
    return static_cast<LParam>((static_cast<std::uint32_t>(static_cast<std::uint16_t>(x))) |
                               (static_cast<std::uint32_t>(static_cast<std::uint16_t>(y)) << 16));
}
constexpr int PointParamX(LParam l) {
    return static_cast<std::int16_t>(l & 0xFFFF);
}
constexpr int PointParamY(LParam l) {
    return static_cast<std::int16_t>((l >> 16) & 0xFFFF);
}

// WM_SIZE carries the client size the same way, unsigned.
constexpr LParam MakeSizeParam(int w, int h) {
    return static_cast<LParam>((static_cast<std::uint32_t>(w) & 0xFFFF) |
                               ((static_cast<std::uint32_t>(h) & 0xFFFF) << 16));
}
constexpr int SizeParamWidth(LParam l) {
    return static_cast<int>(l & 0xFFFF);
}
constexpr int SizeParamHeight(LParam l) {
    return static_cast<int>((l >> 16) & 0xFFFF);
}

}  // namespace platform
