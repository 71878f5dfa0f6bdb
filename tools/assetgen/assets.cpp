// Collects the art and the sounds into files and writes them to a program directory.
#include "tools/assetgen/assets.h"

#include <filesystem>
#include <fstream>

#include "tools/assetgen/sounds.h"

namespace assetgen {

// The order of these calls fixes the order of the clips, and through GenerateFiles, the order of
// the files.
std::vector<NamedClip> GenerateClips() {
    std::vector<NamedClip> clips;
    AddBallClips(clips);
    AddLetterClips(clips);
    AddFrameClips(clips);
    AddPictureClips(clips);
    AddButtonClips(clips);
    AddControlClips(clips);
    AddIntroClip(clips);
    AddKeyboardClips(clips);
    return clips;
}

std::vector<AssetFile> GenerateFiles() {
    std::vector<AssetFile> files;
    // Clips first, each encoded by WriteClip under its own path, then ten sound effects numbered 0
    // to 9, then the icon.
    for (const NamedClip& c : GenerateClips()) files.push_back({c.path, WriteClip(c.clip)});
    for (int i = 0; i < 10; ++i)
        files.push_back(
            {"wav/" + std::to_string(i) + ".wav", WriteWave(SoundEffect(i), kSampleRate)});
    files.push_back({kIconFile, WindowIconBmp()});
    return files;
}

bool WriteFiles(const std::vector<AssetFile>& files, const std::string& directory,
                std::string& error) {
    namespace fs = std::filesystem;
    // Files are written one at a time; the first failure stops the loop, and files written before
    // it stay on disk.
    for (const AssetFile& f : files) {
        const fs::path path = fs::path(directory) / f.path;
        std::error_code ec;
        // The error_code overload does not throw, and a folder that already exists is not an
        // error.
        fs::create_directories(path.parent_path(), ec);
        if (ec) {
            error = "cannot create " + path.parent_path().string() + ": " + ec.message();
            return false;
        }
        // Truncates any existing file. A failed open leaves the stream bad, so the check below
        // catches it along with a failed write.
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(f.bytes.data()),
                  static_cast<std::streamsize>(f.bytes.size()));
        if (!out) {
            error = "cannot write " + path.string();
            return false;
        }
    }
    return true;
}

}  // namespace assetgen
