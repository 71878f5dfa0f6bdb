// Storage of the prototype tables; empty until start-up loads them.
#include "graphics/prototype_tables.h"

std::array<ABallStr*, 2> AlphabetClips{};
std::array<OClip*, 5> GameScreenClips{};
std::array<OClip*, 8> DialogClips{};
std::array<OClip*, 11> MenuClips{};
std::array<OClip*, 22> CommonClips{};
std::array<OButton*, 10> ControlPrototypes{};
std::array<OButton*, 20> ButtonPrototypes{};
std::array<OClip*, 7> BallPrototypes{};
std::array<OKillBall*, 6> FragmentPrototypes{};
std::array<OClip*, 2> KeyboardClips{};
