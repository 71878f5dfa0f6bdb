// Sending a finished game's replay to the score server from the game itself: the request runs
// on a thread of its own with a time-out, and what came of it is handed to the UI thread,
// which opens the result page or tells the player in one plain sentence. Nothing waits for it.
#pragma once

#include <functional>
#include <string>

struct ReplaySendOutcome {
    enum class Kind {
        kStored,       // verified and stored: `page` is the result page's address
        kRefused,      // the server refused it: `message` says why, in its words
        kUnreachable,  // no answer (no network, no server, a time-out): keep it to send later
        kNoServer,     // no score server is set: nothing was tried
    };
    Kind kind = Kind::kUnreachable;
    std::string page;     // a full http(s) address, on kStored
    std::string message;  // a sentence for the player
};

// What the player is told when no score server is set.
inline constexpr const char* kNoScoreServerText =
    "No score server is set. Start the game with --score-server ADDRESS, or write "
    "server=ADDRESS into window.txt in the game's data folder.";

// Seconds a send may take to connect, and each read and write.
inline constexpr int kReplaySendSeconds = 15;

// Posts `replay` (a replay file's bytes) for `name` (the game's Latin-1 text) to the score
// server's replay address; `done` runs on the UI thread under EngineLock.
void SendReplayInBackground(std::string replay, std::string name,
                            std::function<void(const ReplaySendOutcome&)> done);

// What an answer of the server means (a pure function: the sender's and the tests' own).
ReplaySendOutcome ReadReplayAnswer(const std::string& server, bool reached, int status,
                                   const std::string& body);

// The name as the address's query carries it: Latin-1 to UTF-8, then percent-encoded.
std::string NameQuery(const std::string& latin1Name);
