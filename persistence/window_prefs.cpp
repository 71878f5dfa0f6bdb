// The remembered game window's file.
#include "persistence/window_prefs.h"

#include <cstdint>
#include <vector>

#include "persistence/data_path.h"
#include "persistence/save_failures.h"
#include "persistence/score_code.h"
#include "platform/files.h"

WindowPrefs windowPrefs;
// Cleared by LoadWindowPrefs and set only when a whole file parses, so a refused file never leaves
// a half-read server address here.
std::string scoreServerSetting;

namespace {

// A plain decimal number: an optional minus sign and one to seven digits, nothing else.
std::optional<int> PlainNumber(std::string_view text) {
    std::size_t p = 0;
    const bool negative = !text.empty() && text[0] == '-';
    if (negative) p = 1;
    // The seven-digit cap keeps value below 10,000,000, so value * 10 cannot overflow an int; an
    // empty text or a lone "-" is refused. Example: "-42" sets p to 1, builds 4 then 42, and
    // returns -42.
    if (text.size() == p || text.size() - p > 7) return std::nullopt;
    int value = 0;
    for (; p < text.size(); ++p) {
        if (text[p] < '0' || text[p] > '9') return std::nullopt;
        value = value * 10 + (text[p] - '0');
    }
    return negative ? -value : value;
}

// Only bytes from space to tilde pass: a tab, a NUL or any byte of a UTF-8 sequence refuses the
// whole file.
bool PrintableLine(std::string_view line) {
    for (const char c : line) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte > 0x7E) return false;
    }
    return true;
}

}  // namespace

std::optional<WindowPrefs> ParseWindowPrefs(std::string_view text, std::string* scoreServer) {
    WindowPrefs prefs;
    std::string server;
    bool seenZoom = false, seenX = false, seenY = false, seenServer = false;
    std::size_t p = 0;
    while (p < text.size()) {
        std::size_t end = text.find('\n', p);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(p, end - p);
        // For a last line without a newline, p becomes size + 1 and the loop ends; a text ending
        // in '\n' yields no empty extra line, because p then equals size.
        p = end + 1;
        // Stripping one trailing CR lets CRLF files parse; a CR anywhere else still fails the
        // printable check.
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (!PrintableLine(line)) return std::nullopt;
        // Comment and blank lines are checked for printable bytes before they are skipped.
        if (line.empty() || line[0] == '#') continue;
        const std::size_t equals = line.find('=');
        // A line without '=' refuses the file rather than being skipped.
        if (equals == std::string_view::npos) return std::nullopt;
        const std::string_view key = line.substr(0, equals);
        if (key == "server") {
            const std::string_view address = line.substr(equals + 1);
            if (seenServer || !IsScoreServerAddress(address)) return std::nullopt;
            server = std::string(address);
            seenServer = true;
            continue;
        }
        // Every key other than "server" must carry a plain number before its name is looked at, so
        // an unknown key with a bad value is refused here.
        const std::optional<int> value = PlainNumber(line.substr(equals + 1));
        if (!value) return std::nullopt;
        if (key == "zoom" && !seenZoom) {
            if (*value < kPrefsMinZoomWidth || *value > kPrefsMaxZoomWidth) return std::nullopt;
            prefs.zoomWidth = *value;
            seenZoom = true;
        } else if ((key == "x" && !seenX) || (key == "y" && !seenY)) {
            // The range is inclusive: x=-100000 is kept, x=100001 refuses the file.
            if (*value < -kPrefsMaxCoordinate || *value > kPrefsMaxCoordinate) return std::nullopt;
            (key == "x" ? prefs.left : prefs.top) = *value;
            (key == "x" ? seenX : seenY) = true;
        } else {
            return std::nullopt;  // unknown or repeated
        }
    }
    // One coordinate without the other refuses the file; neither leaves placed false with left and
    // top at 0.
    if (seenX != seenY) return std::nullopt;
    prefs.placed = seenX;
    // The caller's string is written only on success.
    if (scoreServer) *scoreServer = std::move(server);
    return prefs;
}

std::string WindowPrefsText(const WindowPrefs& prefs, const std::string& scoreServer) {
    // The first line starts with '#', so ParseWindowPrefs skips it when the file is read back.
    std::string text = "# Bubble Drizzler: the game window's width and place\n";
    if (prefs.zoomWidth != kNoRememberedSize)
        text += "zoom=" + std::to_string(prefs.zoomWidth) + "\n";
    if (prefs.placed) {
        text += "x=" + std::to_string(prefs.left) + "\n";
        text += "y=" + std::to_string(prefs.top) + "\n";
    }
    if (!scoreServer.empty()) text += "server=" + scoreServer + "\n";
    return text;
}

WindowPrefsRead LoadWindowPrefs() {
    // Resetting first means every path other than kRead leaves the defaults in place.
    windowPrefs = WindowPrefs{};
    scoreServerSetting.clear();
    const std::string path = ResolveDataPathForReading(kWindowPrefsFileName);
    std::vector<std::uint8_t> bytes;
    platform::ReadFailure failure = platform::ReadFailure::kNone;
    // An empty path counts as no file, and nothing is written.
    if (path.empty()) return WindowPrefsRead::kMissing;
    // Any read failure other than a missing file (too large, not regular, unreadable) falls
    // through to the rewrite below, as a parse failure does.
    if (!platform::ReadWholeFile(path, bytes, kWindowPrefsMaxBytes, &failure)) {
        if (failure == platform::ReadFailure::kMissing) return WindowPrefsRead::kMissing;
    } else {
        const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
        if (const std::optional<WindowPrefs> prefs = ParseWindowPrefs(text, &scoreServerSetting)) {
            windowPrefs = *prefs;
            return WindowPrefsRead::kRead;
        }
    }
    // What is there was not written by the game: a good file takes its place now, so that a
    // run that ends without writing does not meet it again.
    SaveWindowPrefs();
    // kDamaged is returned whether or not the rewrite succeeded; the rewrite holds only the
    // defaults, so a hand-written server line in the refused file is dropped.
    return WindowPrefsRead::kDamaged;
}

bool SaveWindowPrefs() {
    const std::string path = ResolveDataPath(kWindowPrefsFileName);
    if (path.empty()) return false;
    if (!PrepareDataFolderFor(path)) {
        // A folder that cannot be prepared is reported as kMissingFolder without trying the write.
        NoteSaveFailure(path, platform::WriteFailure::kMissingFolder);
        return false;
    }
    const std::string text = WindowPrefsText(windowPrefs, scoreServerSetting);
    platform::WriteFailure why = platform::WriteFailure::kNone;
    if (platform::WriteFileAtomic(
            path, {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()}, &why)) {
        return true;
    }
    NoteSaveFailure(path, why);
    return false;
}
