// assetgen: writes the game's clip and wave files into a program directory, or renders
// review images of them.
#include <cstdio>
#include <cstring>
#include <string>

#include "tools/assetgen/assets.h"
#include "tools/assetgen/icons.h"
#include "tools/assetgen/sheet.h"

namespace {

// On request the usage goes to standard output and is a success; otherwise it is an error.
int Usage(bool asked = false) {
    // Help text goes to stdout with status 0 when asked for; otherwise it goes to stderr with
    // status 2.
    std::fprintf(asked ? stdout : stderr,
                 "usage: assetgen OUTDIR\n"
                 "       assetgen --sheet FILE.png     contact sheet of every clip frame\n"
                 "       assetgen --preview FILE.png   the game's windows composed\n"
                 "       assetgen --icons DIR          the desktop's icons, DIR/16x16.png ...\n"
                 "       assetgen --web DIR            the score server's pictures, DIR/ball0.png ...\n");
    return asked ? 0 : 2;
}

}  // namespace

// Options are matched only with their exact argument count. Status is 0 on success, 1 on a
// reported or thrown error, and 2 on bad usage; any exception from the generators ends up in the
// catch below.
int main(int argc, char** argv) {
    try {
        std::string error;
        // Help is recognised only as the sole argument.
        if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
            return Usage(true);
        }
        // The sheet and the preview each generate every clip afresh in memory without writing the
        // game files.
        if (argc == 3 && std::strcmp(argv[1], "--sheet") == 0) {
            if (!assetgen::WritePng(argv[2], assetgen::ContactSheet(assetgen::GenerateClips()),
                                    error)) {
                std::fprintf(stderr, "assetgen: %s\n", error.c_str());
                return 1;
            }
            return 0;
        }
        if (argc == 3 && std::strcmp(argv[1], "--preview") == 0) {
            if (!assetgen::WritePng(argv[2], assetgen::WindowPreview(assetgen::GenerateClips()),
                                    error)) {
                std::fprintf(stderr, "assetgen: %s\n", error.c_str());
                return 1;
            }
            return 0;
        }
        if (argc == 3 && std::strcmp(argv[1], "--icons") == 0) {
            if (!assetgen::WriteIcons(argv[2], error)) {
                std::fprintf(stderr, "assetgen: %s\n", error.c_str());
                return 1;
            }
            return 0;
        }
        if (argc == 3 && std::strcmp(argv[1], "--web") == 0) {
            if (!assetgen::WriteWebPictures(argv[2], error)) {
                std::fprintf(stderr, "assetgen: %s\n", error.c_str());
                return 1;
            }
            return 0;
        }
        // Any other form falls through here, including an option given without its argument. An
        // OUTDIR that begins with '-' is always rejected as usage.
        if (argc != 2 || argv[1][0] == '-') return Usage();
        if (!assetgen::WriteFiles(assetgen::GenerateFiles(), argv[1], error)) {
            std::fprintf(stderr, "assetgen: %s\n", error.c_str());
            return 1;
        }
        return 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "assetgen: %s\n", e.what());
        return 1;
    }
}
