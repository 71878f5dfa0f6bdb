// Start-up's prototype tables: filled in table order under EngineLock, kept for the whole
// run, released at shutdown. The tables themselves are in graphics/prototype_tables.h.
#pragma once

#include <string>

#include "graphics/prototype_tables.h"

// The file name of entry `index` of a table, as its pattern gives it ("clp\AllWnd\3.clp").
std::string PrototypeFileName(const char* pattern, int index);

// Fills tables 1 to 10 in order: AlphabetClips, GameScreenClips, DialogClips, MenuClips,
// CommonClips, ControlPrototypes, ButtonPrototypes, BallPrototypes, FragmentPrototypes,
// KeyboardClips and the wave images. A clip of the clip, ball or fragment tables that cannot be read throws
// LoadFileError with its file name as the pattern gives it; the entries loaded until then
// stay filled for ReleasePrototypeTables. A button clip that cannot be read gives an empty
// button, a wave file that cannot be read a silent effect. Tables filled by an earlier call
// are released first.
void LoadPrototypeTables();

// Clears the keep flag of every prototype and releases it, table by table in shutdown order,
// then frees the wave images. The entries become empty.
void ReleasePrototypeTables();
