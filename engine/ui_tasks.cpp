/*
 * Tasks from any thread wait in a deque guarded by its own mutex, and each post wakes the message
 * loop with WM_APP_TASKS, on which RunUiTasks empties the whole queue.
 */
#include "engine/ui_tasks.h"

#include <deque>
#include <mutex>

#include "engine/engine_lock.h"
#include "platform/backend.h"
#include "platform/messages.h"

namespace {

std::mutex& QueueMutex() {
    static std::mutex mutex;
    return mutex;
}

std::deque<std::function<void()>>& Queue() {
    static std::deque<std::function<void()>> queue;
    return queue;
}

}  // namespace

void PostToUiThread(std::function<void()> task) {
    {
        std::lock_guard lock(QueueMutex());
        Queue().push_back(std::move(task));
    }
    // With no back end installed the task still waits in the queue, and it runs only at the next
    // RunUiTasks call.
    if (platform::IsInstalled()) platform::Current().PostMessage(0, platform::WM_APP_TASKS, 0, 0);
}

void RunUiTasks() {
    std::deque<std::function<void()>> due;
    {
        std::lock_guard lock(QueueMutex());
        // The waiting tasks are taken out under the queue mutex and then run without it, so a task
        // that posts another puts it in the next batch.
        due.swap(Queue());
    }
    EngineLockGuard lock;
    for (auto& task : due) task();
}
