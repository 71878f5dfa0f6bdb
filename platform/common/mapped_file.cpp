// A whole file held in memory, read with the safe whole-file reader. The files are small
// sound effects; a copy costs less than a mapping would cost to make safe against a file
// that shrinks under it.
#include "platform/mapped_file.h"

namespace platform {

bool MappedFile::Open(const std::string& path, std::size_t maxBytes) {
    Close();
    std::vector<std::uint8_t> bytes;
    if (!ReadWholeFile(path, bytes, maxBytes) || bytes.empty()) return false;
    bytes_ = std::move(bytes);
    return true;
}

void MappedFile::Close() {
    bytes_.clear();
    bytes_.shrink_to_fit();
}

}  // namespace platform
