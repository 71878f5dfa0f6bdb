// exec → first picture: starts a program again and again and watches the X display for the
// first window it shows to hold a picture (not one flat colour), timing that from the exec.
// `first_picture RUNS [--size WxH] PROGRAM [ARGS...]` prints each time and the median, in
// milliseconds; with --size only a window of that size counts (the main menu after the intro).
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

namespace {

double Now() {
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return t.tv_sec * 1000.0 + t.tv_nsec / 1e6;
}

std::set<Window> TopLevel(Display* d) {
    Window root, parent, *children = nullptr;
    unsigned n = 0;
    std::set<Window> out;
    if (XQueryTree(d, DefaultRootWindow(d), &root, &parent, &children, &n)) {
        out.insert(children, children + n);
        XFree(children);
    }
    return out;
}

int IgnoreErrors(Display*, XErrorEvent*) {
    return 0;  // a window may go between the query and the look at it
}

int wantedWidth = 0, wantedHeight = 0;  // any size when 0

// True when the middle of the window shows more than a few colours: a picture, not a
// background fill or nothing at all.
bool ShowsPicture(Display* d, Window w) {
    XWindowAttributes a;
    if (!XGetWindowAttributes(d, w, &a) || a.map_state != IsViewable || a.width < 64 ||
        a.height < 64)
        return false;
    if (wantedWidth && (a.width != wantedWidth || a.height != wantedHeight)) return false;
    XImage* image = XGetImage(d, w, a.width / 2 - 32, a.height / 2 - 32, 64, 64, AllPlanes, ZPixmap);
    if (!image) return false;
    std::set<unsigned long> colours;
    for (int y = 0; y < 64 && colours.size() < 8; y += 2)
        for (int x = 0; x < 64 && colours.size() < 8; x += 2) colours.insert(XGetPixel(image, x, y));
    XDestroyImage(image);
    return colours.size() >= 8;
}

}  // namespace

int main(int argc, char** argv) {
    const int runs = argc > 1 ? std::atoi(argv[1]) : 0;
    if (argc > 3 && std::string(argv[2]) == "--size" &&
        std::sscanf(argv[3], "%dx%d", &wantedWidth, &wantedHeight) == 2) {
        argv += 2;
        argc -= 2;
    }
    if (argc < 3 || runs < 1) {
        std::fprintf(stderr, "usage: first_picture RUNS [--size WxH] PROGRAM [ARGS...]\n");
        return 2;
    }
    Display* d = XOpenDisplay(nullptr);
    if (!d) {
        std::fprintf(stderr, "first_picture: no display\n");
        return 2;
    }
    XSetErrorHandler(&IgnoreErrors);
    std::vector<double> times;
    for (int run = 0; run < runs; ++run) {
        const std::set<Window> before = TopLevel(d);
        const double start = Now();
        const pid_t child = fork();
        if (child == 0) {
            execvp(argv[2], argv + 2);
            _exit(127);
        }
        double seen = -1;
        while (seen < 0 && Now() - start < 10000) {
            for (Window w : TopLevel(d)) {
                if (before.count(w)) continue;
                // The program's window, or the frame a window manager put around it.
                if (ShowsPicture(d, w)) {
                    seen = Now() - start;
                    break;
                }
                Window root, parent, *children = nullptr;
                unsigned n = 0;
                if (XQueryTree(d, w, &root, &parent, &children, &n)) {
                    for (unsigned i = 0; i < n && seen < 0; ++i)
                        if (ShowsPicture(d, children[i])) seen = Now() - start;
                    XFree(children);
                }
                if (seen >= 0) break;
            }
            if (seen < 0) usleep(500);
        }
        kill(child, SIGTERM);
        waitpid(child, nullptr, 0);
        std::printf("run %d: %.1f ms\n", run + 1, seen);
        std::fflush(stdout);
        if (seen >= 0) times.push_back(seen);
        usleep(300000);
    }
    XCloseDisplay(d);
    if (times.empty()) return 1;
    std::sort(times.begin(), times.end());
    std::printf("median of %zu: %.1f ms\n", times.size(), times[times.size() / 2]);
    return 0;
}
