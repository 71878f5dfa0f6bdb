// The record-file operations and the Top10 table of results.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <span>
#include <string>
#include <string_view>

#include "persistence/record_file.h"
#include "platform/files.h"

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
    // Writes at most ten records per name and category, highest first, with SaveRecordFile;
    // true when written.
    bool Save(const std::string& path);
    // The text Save writes.
    std::string SaveText();
    // Erases every record of `category`.
    void RemoveCategory(std::string_view category);

    // Writes `text` as a record file, atomically; true when it was written, else the reason
    // in `failure` when given. Tells nobody: SaveRecordFile does.
    bool WriteText(const std::string& path, std::string_view text,
                   platform::WriteFailure* failure = nullptr) const;
    // Appends the file to `text` and replaces it by the deciphered text; true when the
    // checksum matches. A mismatch prints one "CRC error! " line on standard error, once per
    // file in a run. Callers take the text only when the result is true: a file that fails
    // its checksum gives nothing of itself to a table, a setting or a game.
    bool ReadText(const std::string& path, std::string& text) const;
    // ReadText on the bytes of a file already in memory; a mismatch's line is told once per
    // `fileForMessages`, and not at all when it is empty.
    bool TextOfFile(std::span<const std::uint8_t> file, std::string& text,
                    const std::string& fileForMessages = {}) const;

    // Ascending by score; an equal score goes after the existing ones. Highest first is a
    // walk from the end.
    std::multimap<std::int32_t, TScoresTableRec> records;
    // Per name + category key, the records Save has written so far.
    std::map<std::string, std::int32_t> counts;

private:
    RecordKey key_;
};

// Moves an existing file at `path` that ReadText refuses (damaged, written with another key,
// too large, a pipe or a device) out of the way, to "PATH.YYYY-MM-DD.unreadable" (with "-2",
// "-3"... before ".unreadable" when that name is taken; an earlier one is never replaced), with
// one line on stderr. A folder of that name is left where it is. False when the file is there
// and could not be moved; the reason is then in `failure`, for the caller to tell.
bool KeepUnreadableRecordAside(const std::string& path, platform::WriteFailure* failure = nullptr);

// How the game writes a record file: an unreadable one in its place is kept aside first, then
// `text` is written atomically. A failure is told (NoteSaveFailure) and leaves what is on disk
// as it was. True when written.
bool SaveRecordFile(const std::string& path, std::string_view text);
