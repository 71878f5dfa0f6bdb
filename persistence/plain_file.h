// Data files that are not record files (replays, which other programs read as they are): the
// same safe write as the record files, and a capped read.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// Writes `bytes` to `path` atomically, creating its folder (a folder of the data folder, such
// as the replays') first; a failure is told as a failed save is (NoteSaveFailure) and leaves
// what was on disk. True when written.
bool SavePlainFile(const std::string& path, std::string_view bytes);

// Reads a whole regular file of at most `maxBytes` bytes into `bytes`; false otherwise, with
// the reason in words in `reason` ("no such file", "is larger than ...").
bool ReadPlainFile(const std::string& path, std::size_t maxBytes, std::string& bytes,
                   std::string& reason);
