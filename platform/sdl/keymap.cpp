// Key translation tables for the SDL back end.
#include "platform/sdl/keymap.h"

#include "platform/messages.h"

namespace platform {
namespace {
struct KeyPair {
    SDL_Keycode sdl;
    int vk;
};
// Keys outside the letter, digit, F1 to F12 and keypad-digit ranges, which VirtualKeyFromSdl
// computes by arithmetic. Several SDL keys share one virtual key (both Shifts, both Enters, plus
// and equals); lookup is a linear scan.
constexpr KeyPair kKeys[] = {
    {SDLK_BACKSPACE, VK_BACK},
    {SDLK_TAB, VK_TAB},
    {SDLK_RETURN, VK_RETURN},
    {SDLK_KP_ENTER, VK_RETURN},
    {SDLK_LSHIFT, VK_SHIFT},
    {SDLK_RSHIFT, VK_SHIFT},
    {SDLK_LCTRL, VK_CONTROL},
    {SDLK_RCTRL, VK_CONTROL},
    {SDLK_LALT, VK_MENU},
    {SDLK_RALT, VK_MENU},
    {SDLK_PAUSE, VK_PAUSE},
    {SDLK_ESCAPE, VK_ESCAPE},
    {SDLK_SPACE, VK_SPACE},
    {SDLK_PAGEUP, VK_PRIOR},
    {SDLK_PAGEDOWN, VK_NEXT},
    {SDLK_END, VK_END},
    {SDLK_HOME, VK_HOME},
    {SDLK_LEFT, VK_LEFT},
    {SDLK_UP, VK_UP},
    {SDLK_RIGHT, VK_RIGHT},
    {SDLK_DOWN, VK_DOWN},
    {SDLK_INSERT, VK_INSERT},
    {SDLK_DELETE, VK_DELETE},
    {SDLK_KP_MULTIPLY, VK_MULTIPLY},
    {SDLK_KP_PLUS, VK_ADD},
    {SDLK_KP_MINUS, VK_SUBTRACT},
    {SDLK_KP_PERIOD, VK_DECIMAL},
    {SDLK_KP_DIVIDE, VK_DIVIDE},
    {SDLK_PLUS, VK_OEM_PLUS},
    {SDLK_EQUALS, VK_OEM_PLUS},
    {SDLK_MINUS, VK_OEM_MINUS},
};
}  // namespace

int VirtualKeyFromSdl(SDL_Keycode key) {
    // Letters give their uppercase code: SDLK_c is 2 past SDLK_a, so 'A' + 2 = 'C'.
    if (key >= SDLK_a && key <= SDLK_z) return 'A' + (key - SDLK_a);
    if (key >= SDLK_0 && key <= SDLK_9) return '0' + (key - SDLK_0);
    if (key >= SDLK_F1 && key <= SDLK_F12) return VK_F1 + (key - SDLK_F1);
    // SDLK_KP_3 gives VK_NUMPAD0 + 1 + 2 = 0x63; keypad 0 is outside this range, so it is checked
    // on its own.
    if (key >= SDLK_KP_1 && key <= SDLK_KP_9) return VK_NUMPAD0 + 1 + (key - SDLK_KP_1);
    if (key == SDLK_KP_0) return VK_NUMPAD0;
    for (const KeyPair& k : kKeys) {
        if (k.sdl == key) return k.vk;
    }
    return 0;
}

int ScancodesForVirtualKey(int vk, SDL_Scancode out[2]) {
    switch (vk) {
        // Generic Shift, Control and Alt report both sides, so IsKeyDown sees either one held.
        case VK_SHIFT:
            out[0] = SDL_SCANCODE_LSHIFT, out[1] = SDL_SCANCODE_RSHIFT;
            return 2;
        case VK_CONTROL:
            out[0] = SDL_SCANCODE_LCTRL, out[1] = SDL_SCANCODE_RCTRL;
            return 2;
        case VK_MENU:
            out[0] = SDL_SCANCODE_LALT, out[1] = SDL_SCANCODE_RALT;
            return 2;
        case VK_LSHIFT:
            out[0] = SDL_SCANCODE_LSHIFT;
            return 1;
        case VK_RSHIFT:
            out[0] = SDL_SCANCODE_RSHIFT;
            return 1;
        case VK_LCONTROL:
            out[0] = SDL_SCANCODE_LCTRL;
            return 1;
        case VK_RCONTROL:
            out[0] = SDL_SCANCODE_RCTRL;
            return 1;
        default:
            break;
    }
    // Other keys get scancodes from the current layout; `add` stops at two, the size of `out`.
    // VK_OEM_PLUS matches SDLK_PLUS and SDLK_EQUALS, and VK_RETURN matches Return and keypad
    // Enter. A key the layout lacks gives SDL_SCANCODE_UNKNOWN, which IsKeyDown skips.
    int n = 0;
    auto add = [&](SDL_Keycode key) {
        if (n < 2) out[n++] = SDL_GetScancodeFromKey(key);
    };
    if (vk >= 'A' && vk <= 'Z') {
        add(SDLK_a + (vk - 'A'));
    } else if (vk >= '0' && vk <= '9') {
        add(SDLK_0 + (vk - '0'));
    } else {
        for (const KeyPair& k : kKeys) {
            if (k.vk == vk) add(k.sdl);
        }
    }
    // 0 when `vk` matches nothing.
    return n;
}

}  // namespace platform
