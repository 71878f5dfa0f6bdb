/*
 * Wraps SendReplayInBackground for a window. It checks for a server first and holds WindowRefs, so
 * the callback can tell whether the windows are still there. On the UI thread it then opens a
 * stored result's page in the browser, or shows the failure message in a notice.
 */
#include "app/replay_send_notice.h"

#include "app/replay_send.h"
#include "dialogs/notice_window.h"
#include "engine/live_ref.h"
#include "engine/window.h"
#include "persistence/score_code.h"
#include "platform/backend.h"

bool SendReplayAndTell(std::string replay, const std::string& name, OWindow& over,
                       OWindow* fallback, std::function<void()> finished) {
    if (ScoreServerAddress().empty()) {
        OpenNotice(over, "Not sent", "NO SERVER", kNoScoreServerText);
        return false;
    }
    const WindowRef first = WindowRef::FromLive(&over);
    const WindowRef second = fallback ? WindowRef::FromLive(fallback) : WindowRef();
    SendReplayInBackground(std::move(replay), name,
                           [first, second, finished = std::move(finished)](
                               const ReplaySendOutcome& outcome) {
                               // `finished` runs first, whether or not the replay was stored.
                               if (finished) finished();
                               if (outcome.kind == ReplaySendOutcome::Kind::kStored) {
                                   platform::Current().OpenUrl(outcome.page);
                                   return;
                               }
                               // `over` is preferred while it is live and not closing; otherwise
                               // the fallback is used. An empty WindowRef, when no fallback was
                               // given, yields no window and no notice.
                               OWindow* shown = first.Get() && !first.Get()->IsClosing()
                                                    ? first.Get()
                                                    : second.Get();
                               if (shown && !shown->IsClosing())
                                   OpenNotice(*shown, "Not sent", "NOT SENT", outcome.message);
                           });
    return true;
}
