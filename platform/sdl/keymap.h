// Translation between SDL key codes and the engine's virtual-key codes.
#pragma once

#include <SDL.h>

namespace platform {

// 0 when the key has no virtual-key code.
int VirtualKeyFromSdl(SDL_Keycode key);
// The scancodes that make up a virtual key (Shift is either Shift key); returns the count.
int ScancodesForVirtualKey(int virtualKey, SDL_Scancode out[2]);

}  // namespace platform
