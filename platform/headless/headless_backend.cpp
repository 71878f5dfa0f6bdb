// The headless back end: windows are records in memory and presents land in a picture.
#include "platform/headless/headless_backend.h"

#include <algorithm>
#include <cstring>

namespace platform {

HeadlessBackend::HeadlessBackend(ClockMode mode) : clockMode_(mode) {}

// With the manual clock only what sets now_ moves time; otherwise now_ is an offset added to the
// steady time since started_, e.g. now_ 1000 and 250 ms elapsed give 1250.
std::uint32_t HeadlessBackend::Milliseconds() {
    if (clockMode_ == kManualClock) return now_;
    const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now() - started_);
    return now_ + static_cast<std::uint32_t>(elapsed.count());
}

// Takes no lock itself; EnableWindow and DispatchMessage call it while holding windowsMutex_.
HeadlessBackend::Window* HeadlessBackend::Find(WindowId window) {
    auto it = windows_.find(window);
    return it == windows_.end() ? nullptr : &it->second;
}

const HeadlessBackend::Window* HeadlessBackend::FindWindow(WindowId window) const {
    auto it = windows_.find(window);
    return it == windows_.end() ? nullptr : &it->second;
}

// The ids come in the order the window map iterates them.
std::vector<WindowId> HeadlessBackend::Windows() const {
    std::vector<WindowId> ids;
    for (const auto& [id, w] : windows_) ids.push_back(id);
    return ids;
}

void HeadlessBackend::SetKeyDown(int virtualKey, bool down) {
    if (down) {
        keysDown_.insert(virtualKey);
    } else {
        keysDown_.erase(virtualKey);
    }
}

// A zero or negative size makes no window and returns 0 as failure. The picture holds three zero
// bytes (black) per pixel, rows top-down without padding: a 4×2 client gets 24 bytes.
WindowId HeadlessBackend::CreateWindow(const WindowDesc& desc) {
    if (desc.clientWidth <= 0 || desc.clientHeight <= 0) return 0;
    std::lock_guard<std::mutex> lock(windowsMutex_);
    WindowId id = nextId_++;
    Window& w = windows_[id];
    w.desc = desc;
    w.title = desc.title;
    w.clientWidth = desc.clientWidth;
    w.clientHeight = desc.clientHeight;
    w.screen.assign(static_cast<std::size_t>(w.clientWidth) * w.clientHeight * 3, 0);
    return id;
}

void HeadlessBackend::DestroyWindow(WindowId window) {
    Window* w = Find(window);
    // The destroying flag stops a second call, such as one made from the WM_DESTROY handler, from
    // sending WM_DESTROY again before the erase.
    if (!w || w->destroying) return;
    w->destroying = true;
    // WM_DESTROY reaches the procedure only when user data was set and a procedure is installed.
    if (WindowProc proc = proc_.load(); w->userData && proc) proc(window, WM_DESTROY, 0, 0);
    {
        std::lock_guard<std::mutex> lock(windowsMutex_);
        windows_.erase(window);
    }
    // Capture and activation are cleared so neither keeps naming an id that no longer exists.
    if (capture_ == window) capture_ = 0;
    if (active_ == window) active_ = 0;
}

void HeadlessBackend::SetUserData(WindowId window, void* data) {
    if (Window* w = Find(window)) w->userData = data;
}

void* HeadlessBackend::GetUserData(WindowId window) {
    Window* w = Find(window);
    return w ? w->userData : nullptr;
}

void HeadlessBackend::SetRoundRegion(WindowId window, int width, int height, int corner) {
    if (Window* w = Find(window)) {
        w->region = {0, 0, width, height};
        w->regionCorner = corner;
    }
}

void HeadlessBackend::SetRoundRegionFrom(WindowId window, int left, int width, int height,
                                         int corner) {
    if (Window* w = Find(window)) {
        w->region = {left, 0, width, height};
        w->regionCorner = corner;
    }
}

// Only a plain Show queues a WM_PAINT, delivered at the next pump; Minimize still marks the window
// shown.
void HeadlessBackend::ShowWindow(WindowId window, ShowMode mode) {
    Window* w = Find(window);
    if (!w) return;
    w->shown = true;
    w->minimized = mode == ShowMode::Minimize;
    if (mode == ShowMode::Show) PostMessage(window, WM_PAINT, 0, 0);
}

// Only records the position; no message is posted.
bool HeadlessBackend::MoveWindow(WindowId window, int x, int y) {
    Window* w = Find(window);
    if (!w) return false;
    w->x = x;
    w->y = y;
    return true;
}

bool HeadlessBackend::SetClientSize(WindowId window, int width, int height) {
    // Non-positive sizes are refused here because ResizeClient does not check them.
    if (!Find(window) || width <= 0 || height <= 0) return false;
    ResizeClient(window, width, height);
    return true;
}

void HeadlessBackend::ResizeClient(WindowId window, int width, int height) {
    Window* w = Find(window);
    if (!w) return;
    w->clientWidth = width;
    w->clientHeight = height;
    // Resizing clears the picture to black, so what earlier presents left is gone.
    w->screen.assign(static_cast<std::size_t>(width) * height * 3, 0);
    // The WM_SIZE either waits in the queue or reaches the procedure before this returns.
    if (postSizeMessages) {
        PostMessage(window, WM_SIZE, SIZE_RESTORED, MakeSizeParam(width, height));
    } else if (WindowProc proc = proc_.load()) {
        proc(window, WM_SIZE, SIZE_RESTORED, MakeSizeParam(width, height));
    }
}

// The rectangle is the client area at the window's position; there is no frame.
Rect HeadlessBackend::WindowRect(WindowId window) {
    Window* w = Find(window);
    if (!w) return {};
    return {w->x, w->y, w->x + w->clientWidth, w->y + w->clientHeight};
}

void HeadlessBackend::ClientSize(WindowId window, int& width, int& height) {
    Window* w = Find(window);
    width = w ? w->clientWidth : 0;
    height = w ? w->clientHeight : 0;
}

void HeadlessBackend::EnableWindow(WindowId window, bool enabled) {
    std::lock_guard<std::mutex> lock(windowsMutex_);
    if (Window* w = Find(window)) w->enabled = enabled;
}

void HeadlessBackend::SetTitle(WindowId window, const std::string& text) {
    if (Window* w = Find(window)) w->title = text;
}

// Every call is recorded, even one whose rectangle clips to nothing.
void HeadlessBackend::Present(WindowId window, const SurfaceView& surface, const Rect& rect) {
    Window* w = Find(window);
    if (!w) return;
    presents.push_back({window, rect});
    int left = std::max({rect.left, 0}), top = std::max(rect.top, 0);
    int right = std::min({rect.right, surface.width, w->clientWidth});
    int bottom = std::min({rect.bottom, surface.height, w->clientHeight});
    if (left >= right || top >= bottom) return;
    for (int y = top; y < bottom; ++y) {
        // The surface stores rows bottom-up, so screen row y reads surface row height−1−y: with
        // height 100, row 0 comes from row 99.
        const std::uint8_t* src =
            surface.pixels + static_cast<std::size_t>(surface.height - 1 - y) * surface.stride;
        std::uint8_t* dst = w->screen.data() + (static_cast<std::size_t>(y) * w->clientWidth) * 3;
        std::memcpy(dst + left * 3, src + left * 3, static_cast<std::size_t>(right - left) * 3);
    }
}

// Bytes blue, green, red become 0x00RRGGBB: 0x10, 0x20, 0x30 give 0x302010. Outside the window the
// 0 returned equals black.
std::uint32_t HeadlessBackend::ScreenPixel(WindowId window, int x, int y) const {
    const Window* w = FindWindow(window);
    if (!w || x < 0 || y < 0 || x >= w->clientWidth || y >= w->clientHeight) return 0;
    const std::uint8_t* p =
        w->screen.data() + (static_cast<std::size_t>(y) * w->clientWidth + x) * 3;
    return (std::uint32_t(p[2]) << 16) | (std::uint32_t(p[1]) << 8) | p[0];
}

void HeadlessBackend::PostMessage(WindowId window, std::uint32_t message, WParam wParam,
                                  LParam lParam) {
    // The queue has its own lock so other threads may post while the loop runs.
    std::lock_guard<std::mutex> lock(queueMutex_);
    queue_.push_back({window, message, wParam, lParam});
}

void HeadlessBackend::PostQuit() {
    std::lock_guard<std::mutex> lock(queueMutex_);
    quitPosted_ = true;
    // Messages queued before the quit are still handed out first.
    queue_.push_back({0, WM_QUIT, 0, 0});
}

// Never blocks: with nothing queued the loop simply ends, as a test wants.
bool HeadlessBackend::GetMessage(Message& msg) {
    // WM_QUIT is taken off the queue and returns false, so a pump stops there and leaves any later
    // messages queued.
    std::lock_guard<std::mutex> lock(queueMutex_);
    if (queue_.empty()) return false;
    msg = queue_.front();
    queue_.pop_front();
    return msg.message != WM_QUIT;
}

void HeadlessBackend::DispatchMessage(const Message& msg) {
    bool enabled;
    {
        std::lock_guard<std::mutex> lock(windowsMutex_);
        const Window* w = Find(msg.window);
        // Messages for a window destroyed after posting are dropped.
        if (!w) return;
        enabled = w->enabled;
    }
    // A disabled window gets no input, as the OS would have it.
    bool input = (msg.message >= WM_KEYDOWN && msg.message <= WM_CHAR) ||
                 (msg.message >= WM_MOUSEMOVE && msg.message <= WM_MBUTTONUP);
    if (input && !enabled) return;
    // The procedure runs with windowsMutex_ released, so a handler that calls EnableWindow or
    // CreateWindow, which take it, does not deadlock.
    if (WindowProc proc = proc_.load()) proc(msg.window, msg.message, msg.wParam, msg.lParam);
}

// Messages a handler posts during the pump are handled in the same pump, since each round reads
// the queue again. The count includes messages dropped for missing or disabled windows, not the
// quit.
int HeadlessBackend::PumpMessages() {
    int count = 0;
    Message msg;
    while (GetMessage(msg)) {
        DispatchMessage(msg);
        ++count;
    }
    return count;
}

// Calls the procedure at once, past the queue, the enabled check and the window lookup; 0 without
// a procedure.
LResult HeadlessBackend::Send(WindowId window, std::uint32_t message, WParam wParam,
                              LParam lParam) {
    WindowProc proc = proc_.load();
    return proc ? proc(window, message, wParam, lParam) : 0;
}

void HeadlessBackend::ShowMessageBox(const std::string& title, const std::string& text) {
    messageBoxes.emplace_back(title, text);
}

// Only records the link for tests and reports success.
bool HeadlessBackend::OpenUrl(const std::string& url) {
    openedUrls.push_back(url);
    return true;
}

}  // namespace platform
