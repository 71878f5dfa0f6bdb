// The game program's entry point: one copy per data folder, the real back end around start-up,
// the loop and shutdown.
#include <cstdio>
#include <string>

#include "app/command_line.h"
#include "app/startup.h"
#include "engine/program.h"
#include "persistence/data_path.h"
#include "platform/audio.h"
#include "platform/backend.h"
#include "platform/instance.h"
#include "platform/messages.h"

int main(int argc, char** argv) {
    // Help, the version and a refusal need no display and touch no file.
    if (const int answered = AnswerCommandLine(argc, argv); answered >= 0) return answered;
    const std::string folder = DataFolder();
    platform::InstanceLock instance;
    switch (instance.Take(folder)) {
        case platform::InstanceLockResult::kHeldElsewhere:
            return ShowRunningCopy(folder);
        case platform::InstanceLockResult::kUnavailable:
            std::fprintf(stderr,
                         "bubble-drizzler: could not lock %s%s; a second copy on that folder "
                         "would not be noticed\n",
                         folder.c_str(), platform::kInstanceLockName);
            break;
        case platform::InstanceLockResult::kTaken:
            break;
    }
    MoveRecordFilesToUserFolder();
    if (!StartDesktop("bubble-drizzler")) return 2;
    KeepGamesWhenTheDisplayIsLost();
    instance.Listen([] { platform::Current().PostMessage(0, platform::WM_ACTIVATEAPP, 0, 0); });
    platform::InstallAudio(platform::MakeSdlAudio());
    const ProgramEnd end = RunProgram();
    // The listener posts into the back end, which goes next.
    instance.Release();
    if (end.clockEnded) platform::UninstallAudio();
    return EndDesktop(end.clockEnded, end.exitCode);
}
