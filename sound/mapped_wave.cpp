// CMappedWave: memory-mapped wave files for the sound buffers.
#include "sound/mapped_wave.h"

#include <algorithm>
#include <cstring>

bool CMappedWave::Open(const std::string& path) {
    Close();
    if (!view.Open(path, kMaxWaveFileBytes)) return false;
    // The header fields are read only from a file long enough to hold them.
    if (view.Size() < kHeaderSize) {
        Close();
        return false;
    }
    const std::uint8_t* base = view.Data();
    format = base + kFormatOffset;
    position = kHeaderSize;
    dataSize = static_cast<std::uint32_t>(base[kDataSizeOffset]) |
               (static_cast<std::uint32_t>(base[kDataSizeOffset + 1]) << 8) |
               (static_cast<std::uint32_t>(base[kDataSizeOffset + 2]) << 16) |
               (static_cast<std::uint32_t>(base[kDataSizeOffset + 3]) << 24);
    // A header that claims more data than the file holds would make reads run off the view.
    if (static_cast<std::uint64_t>(view.Size()) < kHeaderSize + std::uint64_t{dataSize}) {
        Close();
        return false;
    }
    return true;
}

void CMappedWave::Rewind() {
    if (view.IsOpen()) position = kHeaderSize;
}

std::size_t CMappedWave::Read(std::uint8_t* destination, std::size_t length) {
    const std::size_t end = kHeaderSize + dataSize;
    if (!view.IsOpen() || position >= end) return 0;
    const std::size_t copied = std::min(length, end - position);
    std::memcpy(destination, view.Data() + position, copied);
    if (copied < length) {
        const std::uint8_t silence = Format().bitsPerSample == 8 ? 128 : 0;
        std::memset(destination + copied, silence, length - copied);
    }
    position += copied;
    return copied;
}

platform::WaveFormat CMappedWave::Format() const {
    return format ? platform::ReadWaveFormat(format) : platform::WaveFormat{};
}

void CMappedWave::Close() {
    view.Close();
    format = nullptr;
    position = 0;
    dataSize = 0;
}
