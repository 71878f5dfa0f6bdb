// Putting a window's picture on the screen through a renderer and a streaming texture: the
// path for display systems where SDL has no plain window framebuffer (Wayland), and where a
// window's shape can only come from its alpha.
#pragma once

#include <SDL.h>

#include <memory>
#include <string>
#include <vector>

namespace platform {

// A mask of the window's size whose alpha is opaque inside the rounded rectangle from column
// `left` on, `width` x `height`, with corners of ellipse quarters of `corner` x `corner`, and
// clear elsewhere (32-bit, alpha first); null when memory is short.
SDL_Surface* MakeRoundedMask(int left, int width, int height, int corner);

class TexturePresent {
public:
    // A renderer for `window`; null with the renderer's complaint in `why` when it has none.
    static std::unique_ptr<TexturePresent> Create(SDL_Window* window, std::string* why);
    ~TexturePresent();
    TexturePresent(const TexturePresent&) = delete;
    TexturePresent& operator=(const TexturePresent&) = delete;

    // The shown area becomes a rounded rectangle from column `left` on, `width` x `height`,
    // whose corners are ellipse quarters of `corner` x `corner`; outside it the window is
    // clear. A zero size shows the whole window.
    void SetShape(int left, int width, int height, int corner);
    // Copies `rects` of `shadow` (32-bit 0x00RRGGBB pixels of the window's size) to the
    // screen. A shadow of another size than the last one, or the first, goes up whole: the
    // texture behind it is new and holds nothing yet.
    // The picture goes up pixel for pixel from the top left corner, never scaled: a drawable
    // a pixel larger than the picture (a scaled window's size in units rounds) leaves the
    // extra pixels clear.
    bool Show(const SDL_Surface* shadow, const std::vector<SDL_Rect>& rects);
    // The pixels the window is drawn with: more than its size in units on a scaled output.
    bool OutputSize(int& width, int& height) const;

private:
    explicit TexturePresent(SDL_Renderer* renderer) : renderer_(renderer) {}
    bool Fit(int width, int height);
    void MakeMask();

    SDL_Renderer* renderer_ = nullptr;
    SDL_Texture* picture_ = nullptr;
    SDL_Texture* mask_ = nullptr;
    int width_ = 0, height_ = 0;
    int left_ = 0, shapeW_ = 0, shapeH_ = 0, corner_ = 0;
    bool maskStale_ = false;
    bool clearCorners_ = false;  // the picture's alpha reaches the compositor
};

}  // namespace platform
