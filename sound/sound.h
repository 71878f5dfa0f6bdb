// The ten sound effects and the two ways of playing them: the simple one-at-a-time player
// fed from in-memory wave images, and the mixing path with one sound buffer per effect.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

class OWindow;

inline constexpr int kEffectCount = 10;

// Set for the rest of the run when the mixing path cannot work here (no audio device);
// the options window then keeps the DirectSound option off.
extern bool directSoundUnavailable;

// Tries to switch to the mixing path; `useDirectSound` says afterwards whether it runs. Fails
// when no audio device can be opened (and marks the path unavailable) or when none of the
// ten wave files gives a buffer.
bool StartDirectSound();
// Leaves the mixing path: buffers and files released, `useDirectSound` false.
void StopDirectSound();
// Gives the mixing path's device the window that now owns the screen; false when no device
// is in use or there is no window.
bool AttachSoundWindow(const OWindow* window);
// True while the mixing path's device is in use.
bool SoundDeviceInUse();

// Plays effect n (0 to 9) unless sound is off. On the simple player it gives way to a sound
// that is already playing; PlayEffectNow cuts that sound instead. On the mixing path both
// restart effect n and let the others go on. Neither waits for anything.
void PlayEffect(int n);
void PlayEffectNow(int n);

// The file name pattern of effect n as the system writes it: "wav\n.wav".
std::string WaveFileName(int n);
// Where a wave file named `name` is read from: below `programDir` when it exists there,
// otherwise below `dataDir` when it exists there (both folders end in '/'); never from the
// working directory.
std::string LocateWaveFile(std::string_view name, std::string_view programDir,
                           std::string_view dataDir);
// LocateWaveFile for effect n with the program folder and the user data folder.
std::string FindWaveFile(int n);

// The simple player's images: each whole wave file read into memory and made ready to play.
// A file that is missing or cannot be read completely leaves its effect silent.
void LoadWaveImages();
void ReleaseWaveImages();
bool HasWaveImage(int n);
