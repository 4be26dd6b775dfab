#pragma once

#include <memory>
#include <string>
#include <vector>

#include "toolkit/platform/MidiInputSource.h"
#include "toolkit/platform/MidiOutputSink.h"
#include "toolkit/platform/SystemMidi.h"

namespace platform {

// The devices of one direction as numbered now: the stream devices of the environment
// (KOVEX_MIDI_IN or KOVEX_MIDI_OUT, "name=path;name=path", a name left out is the path),
// then the system's ports.
class DeviceCatalog {
  public:
    struct Device {
        std::string name;
        std::string path;  // empty for a system port
        // What identifies the device to the exclusive-open check.
        std::string identity() const { return (path.empty() ? "port:" + name : "path:" + path); }
    };

    static DeviceCatalog inputs();
    static DeviceCatalog outputs();

    int count() const { return static_cast<int>(devices.size()); }
    // Null when the number names no device.
    const Device* find(int number) const;
    // Empty when the number names no device.
    std::string name(int number) const;
    // "stream PATH", or the system's service for one of its ports; empty for no device.
    std::string kind(int number) const;

    // The devices a name fits: the one of that name, else every one whose name holds it, so
    // that a configuration survives devices plugged in in another order.
    struct NameMatch {
        int number = -1;  // the device's number when exactly one fits, else -1
        int fits = 0;
    };
    NameMatch findNamed(const std::string& text) const;

    std::unique_ptr<MidiInputSource> openInput(const Device& device) const;
    std::unique_ptr<MidiOutputSink> openOutput(const Device& device) const;

  private:
    DeviceCatalog(const char* variable, const std::vector<std::string>& systemNames,
                  SystemMidi system);

    SystemMidi system;
    std::vector<Device> devices;
};

}  // namespace platform
