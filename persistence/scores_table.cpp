// The record-file operations and the Top10 table of results.
#include "persistence/scores_table.h"

#include <algorithm>
#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <ctime>
#include <mutex>
#include <set>
#include <vector>

#include "persistence/data_path.h"
#include "persistence/decimal.h"
#include "persistence/save_failures.h"
#include "persistence/score_limit.h"
#include "platform/files.h"

namespace {

// A score above the game's highest (a hand-edited or damaged line) is held there, so that no
// reader of the table has to expect more digits than the game can earn.
// Today as year-month-day with two-digit month and day, so kept files sort by date.
std::string FileDate() {
    const std::time_t now = std::time(nullptr);
    char text[16] = "undated";
    if (const std::tm* local = std::localtime(&now)) {
        std::strftime(text, sizeof text, "%Y-%m-%d", local);
    }
    return text;
}

std::int32_t TableScore(std::string_view text) {
    return std::min(AtolValue(text), kMaxScore);
}

// Tab, line feed and carriage return would break the line format, so a field never carries
// them into the file.
std::string CleanField(const std::string& field) {
    std::string clean;
    clean.reserve(field.size());
    for (const char c : field) {
        if (c != '\t' && c != '\n' && c != '\r') clean += c;
    }
    return clean;
}

}  // namespace

TScoresTable::TScoresTable() : key_(RecordFileKey()) {}

bool TScoresTable::WriteText(const std::string& path, std::string_view text,
                             platform::WriteFailure* failure) const {
    platform::WriteFailure ignored;
    platform::WriteFailure& why = failure != nullptr ? *failure : ignored;
    why = platform::WriteFailure::kWriteError;
    const std::vector<std::uint8_t> file = EncodeRecordFile(text, key_);
    if (file.empty() || path.empty()) return false;
    if (!PrepareDataFolderFor(path)) {
        why = platform::WriteFailure::kMissingFolder;
        return false;
    }
    return platform::WriteFileAtomic(path, file, &why);
}

bool TScoresTable::ReadText(const std::string& path, std::string& text) const {
    std::vector<std::uint8_t> file;
    if (path.empty() || !platform::ReadWholeFile(path, file, kRecordFileMaxBytes)) return false;
    return TextOfFile(file, text, path);
}

bool TScoresTable::TextOfFile(std::span<const std::uint8_t> file, std::string& text,
                              const std::string& fileForMessages) const {
    text.append(file.begin(), file.end());
    RecordDecoding decoding = DecodeRecordFile(file, key_);
    switch (decoding.status) {
        case RecordStatus::kBadLength:
            return false;  // the raw bytes stay in `text`
        case RecordStatus::kTooShort:
            text.clear();
            return false;
        case RecordStatus::kOk:
            text = std::move(decoding.text);
            return true;
        case RecordStatus::kCrcMismatch:
            break;
    }
    text = std::move(decoding.text);
    // A diagnostic, not output: once per file, however often the game looks at it.
    static std::mutex toldMutex;
    static std::set<std::string> told;
    bool tell = false;
    if (!fileForMessages.empty()) {
        const std::lock_guard<std::mutex> hold(toldMutex);
        tell = told.insert(fileForMessages).second;
    }
    if (tell) {
        std::fprintf(stderr, "CRC error! %" PRId32 " != %" PRId32 "\n",
                     static_cast<std::int32_t>(decoding.storedCrc),
                     static_cast<std::int32_t>(decoding.computedCrc));
        std::fflush(stderr);
    }
    return false;
}

int TScoresTable::Load(const std::string& path) {
    std::string text;
    // A table that fails its checksum gives none of its rows: a flipped byte makes any of them
    // junk, and the file itself is kept aside at the next save.
    if (ReadText(path, text)) LoadText(text);
    return 1;
}

void TScoresTable::LoadText(std::string_view text) {
    std::string fields[3];
    std::string buffer;
    int tabs = 0;
    for (std::size_t k = 0; k < text.size(); ++k) {
        const char c = text[k];
        if (c == '\t') {
            if (tabs < 3) fields[tabs] = std::move(buffer);
            buffer.clear();
            ++tabs;
        } else if (c != '\r' && c != '\n') {
            buffer += c;
        }
        // The last character ends the line too, so a file without a final line feed keeps its
        // last record with every digit of its score.
        if (c == '\n' || k + 1 == text.size()) {
            if (tabs == 3) {
                records.emplace(TableScore(buffer),
                                TScoresTableRec{std::move(fields[0]), std::move(fields[1]),
                                                std::move(fields[2])});
            }
            for (std::string& field : fields) field.clear();
            buffer.clear();
            tabs = 0;
        }
    }
}

void TScoresTable::AddLine(std::string_view line) {
    if (line.empty()) return;
    std::string fields[3];
    std::string buffer;
    int tabs = 0;
    for (const char c : line) {
        if (c == '\t') {
            if (tabs < 3) fields[tabs] = std::move(buffer);
            buffer.clear();
            ++tabs;
        } else {
            buffer += c;
        }
    }
    // multimap::emplace places an equal key after the existing ones, as the table requires.
    records.emplace(TableScore(buffer), TScoresTableRec{std::move(fields[0]), std::move(fields[1]),
                                                       std::move(fields[2])});
}

std::string TScoresTable::SaveText() {
    for (auto& entry : counts) entry.second = 0;
    std::string text;
    for (auto it = records.rbegin(); it != records.rend(); ++it) {
        const std::string name = CleanField(it->second.name);
        const std::string category = CleanField(it->second.category);
        // A tab, which neither field can hold, keeps "Ann1" in "1" and "Ann" in "11" apart:
        // run together they would share one count and push each other's results out.
        if (++counts[name + '\t' + category] > 10) continue;
        text += CleanField(it->second.date);
        text += '\t';
        text += name;
        text += '\t';
        text += category;
        text += '\t';
        text += std::to_string(it->first);
        text += '\n';
    }
    return text;
}

bool TScoresTable::Save(const std::string& path) {
    return SaveRecordFile(path, SaveText());
}

bool SaveRecordFile(const std::string& path, std::string_view text) {
    platform::WriteFailure why = platform::WriteFailure::kNone;
    if (KeepUnreadableRecordAside(path, &why) && TScoresTable().WriteText(path, text, &why)) {
        return true;
    }
    NoteSaveFailure(path, why);
    return false;
}

bool KeepUnreadableRecordAside(const std::string& path, platform::WriteFailure* failure) {
    if (path.empty() || !platform::PathExists(path) || platform::IsDirectory(path)) return true;
    std::string ignored;
    if (TScoresTable().ReadText(path, ignored)) return true;
    // A file written with another key, damaged, grown past the read cap, or a pipe or a device
    // would be replaced by the new one: what the player had is moved aside instead, under a
    // name that no earlier one holds.
    const std::string date = FileDate();
    for (int n = 1; n < 1000; ++n) {
        std::string aside = path + "." + date;
        if (n > 1) {
            aside += '-';
            aside += std::to_string(n);
        }
        aside += ".unreadable";
        switch (platform::RenameWithoutReplacing(path, aside)) {
            case platform::RenameResult::kDone:
                std::fprintf(stderr,
                             "bubble-drizzler: %s could not be read; it was kept as %s and a "
                             "new one was started\n",
                             path.c_str(), aside.c_str());
                return true;
            case platform::RenameResult::kTargetExists:
                continue;
            case platform::RenameResult::kFailed:
                if (failure != nullptr) *failure = platform::WriteFailureOfError(errno);
                break;
        }
        break;
    }
    // Nothing is written over it then, so that it is not lost; the caller tells why.
    if (failure != nullptr && *failure == platform::WriteFailure::kNone) {
        *failure = platform::WriteFailure::kWriteError;
    }
    return false;
}

void TScoresTable::RemoveCategory(std::string_view category) {
    for (auto it = records.begin(); it != records.end();) {
        if (it->second.category == category) {
            it = records.erase(it);
        } else {
            ++it;
        }
    }
}
