// The stop signals on POSIX: blocked in every thread and taken with sigwait by one.
#include "platform/stop_signals.h"

#include <pthread.h>
#include <signal.h>

namespace platform {
namespace {

sigset_t StopSignals() {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGTERM);
    return set;
}

}  // namespace

void BlockStopSignals() {
    const sigset_t set = StopSignals();
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
    signal(SIGPIPE, SIG_IGN);
}

void WaitForStopSignal() {
    const sigset_t set = StopSignals();
    int signalNumber = 0;
    sigwait(&set, &signalNumber);
}

void WakeStopSignalWaiter(std::thread& waiter) {
    pthread_kill(waiter.native_handle(), SIGTERM);
}

}  // namespace platform
