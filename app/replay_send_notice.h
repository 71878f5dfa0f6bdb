// A replay sent from a window, and the player told what came of it: the result page the server
// gives opens in the browser; a refusal, no answer or no server set is said in a notice.
#pragma once

#include <functional>
#include <string>

class OWindow;

// Posts `replay` for `name` in the background (SendReplayInBackground). The notice opens over
// `over` while it is open, else over `fallback`, and not at all once both have gone (the program
// is ending). `finished` runs on the UI thread when the outcome is in. False, and a notice over
// `over` at once, when no score server is set: then nothing is sent and `finished` never runs.
bool SendReplayAndTell(std::string replay, const std::string& name, OWindow& over,
                       OWindow* fallback, std::function<void()> finished = {});
