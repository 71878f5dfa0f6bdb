// CMappedWave: a wave file with the canonical 44-byte header, mapped into memory and read
// in pieces.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/audio_mixer.h"
#include "platform/mapped_file.h"

// The effects are short: a minute of CD-quality stereo is 10 MiB.
inline constexpr std::size_t kMaxWaveFileBytes = std::size_t{16} << 20;

class CMappedWave {
public:
    static constexpr std::size_t kFormatOffset = 20;
    static constexpr std::size_t kDataSizeOffset = 40;
    static constexpr std::size_t kHeaderSize = 44;

    CMappedWave() = default;
    CMappedWave(const CMappedWave&) = delete;
    CMappedWave& operator=(const CMappedWave&) = delete;

    // Maps the file at `path` (a real path, already resolved); true when the file holds the
    // whole data its header declares. A file that does not is closed again.
    bool Open(const std::string& path);
    // Back to the first sample.
    void Rewind();
    // Copies up to `length` bytes of sound data from the read position to `destination` and
    // advances; when fewer remain, the rest of `destination` is silence. Returns the number
    // of sound bytes copied (0 when nothing is mapped or the data is used up).
    std::size_t Read(std::uint8_t* destination, std::size_t length);
    // The declared data size; 0 when nothing is mapped.
    std::uint32_t DataSize() const { return view.IsOpen() ? dataSize : 0; }
    // The format record of the open file.
    platform::WaveFormat Format() const;
    void Close();

private:
    platform::MappedFile view;
    const std::uint8_t* format = nullptr;  // inside the view, at byte 20
    std::size_t position = 0;              // byte offset into the view
    std::uint32_t dataSize = 0;
};
