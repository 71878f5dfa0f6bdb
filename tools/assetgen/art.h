// The game's pictures: each function draws one family of clip files.
#pragma once

#include <string>
#include <vector>

#include "tools/assetgen/canvas.h"
#include "tools/assetgen/clip_writer.h"

namespace assetgen {

struct NamedClip {
    std::string path;  // relative to the program directory, with '/' separators
    Clip clip;
};

// Ball colours 0 to 6 and the shape each carries so that colour-blind players can tell them
// apart.
Colour BallColour(int colour);

struct BallLook {
    float brighten = 0;  // 0 normal, toward white
    float darken = 0;    // toward black
    bool emblem = true;  // the colour's own emblem
    float sparkle = -1;  // angle of a moving glint in radians; negative for none
};
// Paints a glossy sphere of `colour` centred at (cx, cy) with radius r.
void DrawBall(Canvas& c, float cx, float cy, float r, int colour, const BallLook& look = {});

void AddBallClips(std::vector<NamedClip>& out);
void AddButtonClips(std::vector<NamedClip>& out);
void AddLetterClips(std::vector<NamedClip>& out);
void AddFrameClips(std::vector<NamedClip>& out);    // dialog frame and board frame
void AddPictureClips(std::vector<NamedClip>& out);  // panel, headers, dialogs' pictures
void AddControlClips(std::vector<NamedClip>& out);
void AddIntroClip(std::vector<NamedClip>& out);
void AddKeyboardClips(std::vector<NamedClip>& out);  // board cursor, menu's lit bar

// A one-frame still clip.
Clip StillClip(const Picture& picture);
// A valid clip that shows nothing, for table entries the game never places.
Clip NeutralClip();

// The window icon's drawing on a transparent square of `size` pixels: the window icon and the
// desktop's icons are this one picture.
Canvas WindowIcon(int size);
// The window icon as a 32-bit BMP with alpha.
std::vector<std::uint8_t> WindowIconBmp();

}  // namespace assetgen
