// The signals that ask a server to stop (SIGINT, SIGTERM), taken by a thread of its own
// instead of a handler, so that the stop happens between requests.
#pragma once

#include <thread>

namespace platform {

// Blocks the stop signals in the calling thread and in every thread it starts afterwards
// (call it before starting any), and ignores SIGPIPE: a peer that hangs up is an error result.
void BlockStopSignals();
// Waits until a stop signal arrives; only after BlockStopSignals.
void WaitForStopSignal();
// Ends the wait of `waiter` in WaitForStopSignal, as a stop signal would.
void WakeStopSignalWaiter(std::thread& waiter);

}  // namespace platform
