#pragma once

#include <windows.h>
// After windows.h, whose types it uses.
#include <mmsystem.h>

#include <memory>
#include <mutex>

#include "toolkit/platform/MidiInputSource.h"

namespace platform {

// An open input device of Windows Multimedia MIDI. The system calls with each message on a
// thread of its own, its time stamp already counted from midiInStart; a lock around each
// delivery lets stop wait for one that is under way.
class WinMmInput : public MidiInputSource {
  public:
    // Null when the device cannot be opened.
    static std::unique_ptr<WinMmInput> open(UINT device);
    ~WinMmInput() override;

    bool start(MidiInCallback callback, void* instance) override;
    void stop() override;

  private:
    WinMmInput() = default;
    static void CALLBACK received(HMIDIIN, UINT message, DWORD_PTR self, DWORD_PTR data,
                                  DWORD_PTR time);
    void deliver(DWORD data, DWORD time);

    HMIDIIN handle = nullptr;
    std::mutex mutex;
    MidiInCallback callback = nullptr;  // null while stopped
    void* instance = nullptr;
};

}  // namespace platform
