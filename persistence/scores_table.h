// The record-file operations and the Top10 table of results.
#pragma once

#include <cstdint>
#include <cstddef>
#include <map>
#include <span>
#include <string>
#include <string_view>

#include "persistence/record_file.h"

// The most a record file may hold: the settings and a saved game are a few hundred bytes, and
// a Top10 table of thousands of players stays far below it.
inline constexpr std::size_t kRecordFileMaxBytes = std::size_t{1} << 20;

// The record file name of the Top10 table, before ResolveDataPath.
inline constexpr const char* kScoresFileName = "table.dat";

struct TScoresTableRec {
    std::string date;      // "%d-%d-%d": year, month, day
    std::string name;      // as typed; may be empty
    std::string category;  // decimal text of gameKind * 10 + skill + 1
};

class TScoresTable {
public:
    TScoresTable();

    // Adds every complete line of the record file at `path`; 1 whether or not it was found.
    int Load(const std::string& path);
    // Adds every complete line of a table text (date, tab, name, tab, category, tab, score).
    void LoadText(std::string_view text);
    // Adds one record given as one line without its line end.
    void AddLine(std::string_view line);
    // Writes at most ten records per name and category, highest first; true when written.
    // An unreadable file at `path` is first renamed to "PATH.YYYY-MM-DD.unreadable" (with
    // "-2", "-3"... before ".unreadable" when that name is taken), with one line on stderr.
    bool Save(const std::string& path);
    // The text Save writes.
    std::string SaveText();
    // Erases every record of `category`.
    void RemoveCategory(std::string_view category);

    // Writes `text` as a record file, atomically; true when it was written.
    bool WriteText(const std::string& path, std::string_view text) const;
    // Appends the file to `text` and replaces it by the deciphered text; true when the
    // checksum matches. A mismatch prints one "CRC error! " line on standard output.
    bool ReadText(const std::string& path, std::string& text) const;
    // Moves an existing file at `path` that ReadText refuses out of the way; false when it is
    // there and could not be moved.
    bool KeepUnreadableTableAside(const std::string& path) const;
    // ReadText on the bytes of a file already in memory.
    bool TextOfFile(std::span<const std::uint8_t> file, std::string& text) const;

    // Ascending by score; an equal score goes after the existing ones. Highest first is a
    // walk from the end.
    std::multimap<std::int32_t, TScoresTableRec> records;
    // Per name + category key, the records Save has written so far.
    std::map<std::string, std::int32_t> counts;

private:
    RecordKey key_;
};
