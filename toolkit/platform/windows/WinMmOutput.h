#pragma once

#include <windows.h>
// After windows.h, whose types it uses.
#include <mmsystem.h>

#include <memory>

#include "toolkit/platform/MidiOutputSink.h"

namespace platform {

// An open output device of Windows Multimedia MIDI. Devices that allow one open at a time are
// common, while the mapper shares its device with whoever opens device 0: every open of one
// device in the process shares one system handle, closed with the last.
class WinMmOutput : public MidiOutputSink {
  public:
    // Null when the device cannot be opened.
    static std::unique_ptr<WinMmOutput> open(UINT device);

    bool write(const std::uint8_t* bytes, std::size_t count) override;

  private:
    struct Device;
    explicit WinMmOutput(std::shared_ptr<Device> device) : device(std::move(device)) {}

    std::shared_ptr<Device> device;
};

}  // namespace platform
