// The prototype tables: the kept templates that start-up loads and every screen clones from.
// They live at this level so that every layer above the drawables can reach them; start-up
// fills them and shutdown releases them (app/prototypes.h).
#pragma once

#include <array>

class ABallStr;
class OButton;
class OClip;
class OKillBall;

// "clp\Alphabet\%d.clp": 0 the caption letters, 1 the score digits.
extern std::array<ABallStr*, 2> AlphabetClips;
// "clp\WndTetris\%d.clp": the game screen's pictures.
extern std::array<OClip*, 5> GameScreenClips;
// "clp\AllWnd\%d.clp": the dialogs' pictures.
extern std::array<OClip*, 8> DialogClips;
// "clp\MainWnd\%d.clp": the menu's pictures.
extern std::array<OClip*, 11> MenuClips;
// "clp\%d.clp": pictures shared by several screens.
extern std::array<OClip*, 22> CommonClips;
// "clp\Controls\%d.clp": control buttons.
extern std::array<OButton*, 10> ControlPrototypes;
// "clp\Buttons\%d.clp": ball buttons.
extern std::array<OButton*, 20> ButtonPrototypes;
// "clp\Balls\ball%d.clp": the board's balls, one per colour.
extern std::array<OClip*, 7> BallPrototypes;
// The first six ball files again, as explosion fragments, one per colour.
extern std::array<OKillBall*, 6> FragmentPrototypes;
// "clp\Keys\%d.clp": what the keyboard shows: 0 the board cursor's ring, 1 the menu's lit
// bar.
extern std::array<OClip*, 2> KeyboardClips;
// The help window's page button, a ball button like those of ButtonPrototypes.
inline constexpr const char* kHelpPageButtonFile = "clp\\Keys\\page.clp";
