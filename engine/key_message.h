// What the key message being handled says beyond its key code.
#pragma once

// True while a window handles a key press that went down with Control held, as the key message
// itself says; false outside key handling.
bool KeyWentDownWithControl();
