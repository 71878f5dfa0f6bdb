// A whole file held read-only in memory.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/files.h"

namespace platform {

class MappedFile {
public:
    MappedFile() = default;
    ~MappedFile() { Close(); }
    MappedFile(MappedFile&& other) noexcept = default;
    MappedFile& operator=(MappedFile&& other) noexcept = default;
    MappedFile(const MappedFile&) = delete;
    MappedFile& operator=(const MappedFile&) = delete;

    // Reads the whole file at `path` (closing any previous one) with ReadWholeFile, so a pipe
    // or a device is refused and nothing larger than `maxBytes` is taken; false then, and
    // for an empty file.
    bool Open(const std::string& path, std::size_t maxBytes = kMaxWholeFileBytes);
    void Close();

    bool IsOpen() const { return !bytes_.empty(); }
    const std::uint8_t* Data() const { return IsOpen() ? bytes_.data() : nullptr; }
    std::size_t Size() const { return bytes_.size(); }

private:
    std::vector<std::uint8_t> bytes_;
};

}  // namespace platform
