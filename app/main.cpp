// The game program's entry point: the real back end around start-up, the loop and shutdown.
#include "app/startup.h"
#include "engine/program.h"
#include "platform/audio.h"

int main() {
    if (!StartDesktop("bubble-drizzler")) return 2;
    platform::InstallAudio(platform::MakeSdlAudio());
    const ProgramEnd end = RunProgram();
    if (end.clockEnded) platform::UninstallAudio();
    return EndDesktop(end.clockEnded, end.exitCode);
}
