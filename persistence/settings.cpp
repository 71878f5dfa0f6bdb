// The five remembered settings, process-wide, and their file "state0.dat".
#include "persistence/settings.h"

#include "persistence/data_path.h"
#include "persistence/decimal.h"
#include "persistence/scores_table.h"

// The values a fresh process holds before the file is read; the defaults for a missing file
// differ (gameKind -1) and are set by ParseSettings.
std::int8_t gameKind = 0;
bool soundOn = true;
bool autoSave = true;
bool effectsOn = true;
bool useDirectSound = false;

void ParseSettings(std::string_view text, bool effectsByDefault) {
    if (text.empty()) {
        gameKind = -1;
        soundOn = true;
        autoSave = true;
        effectsOn = effectsByDefault;
        useDirectSound = false;
        return;
    }
    bool* const flags[] = {&soundOn, &autoSave, &effectsOn, &useDirectSound};
    std::size_t p = 0;
    for (int field = 0; field < 5; ++field) {
        const std::size_t tab = text.find('\t', p);
        const std::size_t end = tab == std::string_view::npos ? text.size() : tab;
        const std::string_view value = text.substr(p, end - p);
        p = end < text.size() ? end + 1 : end;
        if (value.empty()) continue;
        const std::int32_t number = AtolValue(value);
        if (field == 0) {
            // Only the low byte counts, as the variable is one signed byte; the range check
            // keeps a damaged file from choosing a game that does not exist.
            const auto kind = static_cast<std::int8_t>(static_cast<std::uint8_t>(number & 0xFF));
            gameKind = (kind < -1 || kind > 7) ? std::int8_t{-1} : kind;
        } else {
            *flags[field - 1] = number != 0;
        }
    }
}

std::string SettingsText() {
    std::string text;
    text += std::to_string(static_cast<int>(gameKind));
    text += '\t';
    for (const bool flag : {soundOn, autoSave, effectsOn, useDirectSound}) {
        text += flag ? '1' : '0';
        text += '\t';
    }
    return text;
}

void LoadSettings(const std::function<bool()>& effectsByDefault) {
    const TScoresTable file;
    std::string text;
    // A file that fails its checksum gives nothing: the defaults, as with no file at all. It is
    // kept aside when the settings are next written.
    if (!file.ReadText(ResolveDataPathForReading(kSettingsFileName), text)) text.clear();
    ParseSettings(text, text.empty() ? effectsByDefault() : true);
}

bool SaveSettings() {
    return SaveRecordFile(ResolveDataPath(kSettingsFileName), SettingsText());
}
