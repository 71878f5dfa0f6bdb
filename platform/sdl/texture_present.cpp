// The renderer path of the SDL back end: a streaming texture per window, the changed
// rectangles uploaded into it, and a mask drawn over it for a rounded window.
#include "platform/sdl/texture_present.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace platform {

SDL_Surface* MakeRoundedMask(int left, int width, int height, int corner) {
    SDL_Surface* mask =
        SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_ARGB8888);
    if (!mask) return nullptr;
    SDL_FillRect(mask, nullptr, 0);
    const double r = corner / 2.0;
    auto* px = static_cast<Uint32*>(mask->pixels);
    for (int y = 0; y < height; ++y) {
        Uint32* row = px + static_cast<std::size_t>(y) * (mask->pitch / 4);
        for (int x = left; x < width; ++x) {
            const double cx = x + 0.5, cy = y + 0.5;
            double dx = 0, dy = 0;
            if (cx < left + r)
                dx = left + r - cx;
            else if (cx > width - r)
                dx = cx - (width - r);
            if (cy < r)
                dy = r - cy;
            else if (cy > height - r)
                dy = cy - (height - r);
            if (dx * dx + dy * dy <= r * r) row[x] = 0xFFFFFFFF;
        }
    }
    return mask;
}

std::unique_ptr<TexturePresent> TexturePresent::Create(SDL_Window* window, std::string* why) {
    // Presents wait for nothing: the game paces its own pictures.
    SDL_SetHint(SDL_HINT_RENDER_VSYNC, "0");
    SDL_Renderer* renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED);
    if (!renderer) renderer = SDL_CreateRenderer(window, -1, 0);
    if (!renderer) {
        if (why) *why = SDL_GetError();
        return nullptr;
    }
    auto present = std::unique_ptr<TexturePresent>(new TexturePresent(renderer));
    // Clear corners need a picture with alpha, which the compositor then blends; without one
    // they would be black: the corners stay square instead.
    SDL_RendererInfo info{};
    int alphaBits = 0;
    const bool gl = SDL_GetRendererInfo(renderer, &info) == 0 && info.name &&
                    std::strncmp(info.name, "opengl", 6) == 0;
    present->clearCorners_ =
        gl && SDL_GL_GetAttribute(SDL_GL_ALPHA_SIZE, &alphaBits) == 0 && alphaBits > 0;
    return present;
}

TexturePresent::~TexturePresent() {
    if (mask_) SDL_DestroyTexture(mask_);
    if (picture_) SDL_DestroyTexture(picture_);
    SDL_DestroyRenderer(renderer_);
}

void TexturePresent::SetShape(int left, int width, int height, int corner) {
    left_ = left, shapeW_ = width, shapeH_ = height, corner_ = corner;
    maskStale_ = true;
}

bool TexturePresent::Fit(int width, int height) {
    if (picture_ && width == width_ && height == height_) return true;
    if (picture_) SDL_DestroyTexture(picture_);
    // The shadow's pixels carry an opaque alpha (the Wayland path writes it), so that the
    // window's own alpha is the mask's alone.
    picture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING,
                                 width, height);
    width_ = picture_ ? width : 0, height_ = picture_ ? height : 0;
    if (!picture_) return false;
    SDL_SetTextureBlendMode(picture_, SDL_BLENDMODE_NONE);
    maskStale_ = true;
    return true;
}

void TexturePresent::MakeMask() {
    maskStale_ = false;
    if (mask_) SDL_DestroyTexture(mask_);
    mask_ = nullptr;
    if (shapeW_ <= 0 || shapeH_ <= 0 || !clearCorners_) return;
    // The mask covers the whole window: what lies beyond the shape's size is clear too.
    SDL_Surface* surface =
        MakeRoundedMask(left_, std::min(shapeW_, width_), std::min(shapeH_, height_), corner_);
    if (!surface) return;
    SDL_Surface* whole =
        SDL_CreateRGBSurfaceWithFormat(0, width_, height_, 32, SDL_PIXELFORMAT_ARGB8888);
    if (whole) {
        SDL_FillRect(whole, nullptr, 0);
        SDL_SetSurfaceBlendMode(surface, SDL_BLENDMODE_NONE);
        SDL_BlitSurface(surface, nullptr, whole, nullptr);
        mask_ = SDL_CreateTextureFromSurface(renderer_, whole);
        SDL_FreeSurface(whole);
    }
    SDL_FreeSurface(surface);
    if (!mask_) return;
    // What lies under the mask keeps its colour and alpha times the mask's alpha: clear
    // outside the shape, untouched inside.
    SDL_SetTextureBlendMode(
        mask_, SDL_ComposeCustomBlendMode(SDL_BLENDFACTOR_ZERO, SDL_BLENDFACTOR_SRC_ALPHA,
                                          SDL_BLENDOPERATION_ADD, SDL_BLENDFACTOR_ZERO,
                                          SDL_BLENDFACTOR_SRC_ALPHA, SDL_BLENDOPERATION_ADD));
}

bool TexturePresent::Show(const SDL_Surface* shadow, const std::vector<SDL_Rect>& rects) {
    const bool fresh = !picture_ || shadow->w != width_ || shadow->h != height_;
    if (!Fit(shadow->w, shadow->h)) return false;
    const auto* pixels = static_cast<const std::uint8_t*>(shadow->pixels);
    if (fresh) {
        SDL_UpdateTexture(picture_, nullptr, pixels, shadow->pitch);
    } else {
        for (const SDL_Rect& r : rects)
            SDL_UpdateTexture(picture_, &r,
                              pixels + static_cast<std::ptrdiff_t>(r.y) * shadow->pitch + r.x * 4,
                              shadow->pitch);
    }
    if (maskStale_) MakeMask();
    SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 0);
    SDL_RenderClear(renderer_);
    const SDL_Rect whole{0, 0, width_, height_};
    SDL_RenderCopy(renderer_, picture_, nullptr, &whole);
    if (mask_) SDL_RenderCopy(renderer_, mask_, nullptr, &whole);
    SDL_RenderPresent(renderer_);
    return true;
}

bool TexturePresent::OutputSize(int& width, int& height) const {
    return SDL_GetRendererOutputSize(renderer_, &width, &height) == 0 && width > 0 && height > 0;
}

}  // namespace platform
