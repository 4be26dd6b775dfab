#include "toolkit/platform/windows/WinMmOutput.h"

#include <map>
#include <mutex>

#include "toolkit/platform/ShortMessage.h"

namespace platform {

struct WinMmOutput::Device {
    explicit Device(HMIDIOUT handle) : handle(handle) {}
    ~Device() { ::midiOutClose(handle); }
    HMIDIOUT handle;
};

std::unique_ptr<WinMmOutput> WinMmOutput::open(UINT number) {
    // Never destroyed: the ports are global objects that close their devices at exit.
    static auto* lock = new std::mutex;
    static auto* open = new std::map<UINT, std::weak_ptr<Device>>;
    std::lock_guard<std::mutex> guard(*lock);
    std::shared_ptr<Device> device = (*open)[number].lock();
    if (!device) {
        HMIDIOUT handle = nullptr;
        if (::midiOutOpen(&handle, number, 0, 0, CALLBACK_NULL) != MMSYSERR_NOERROR) {
            return nullptr;
        }
        device = std::make_shared<Device>(handle);
        (*open)[number] = device;
    }
    return std::unique_ptr<WinMmOutput>(new WinMmOutput(device));
}

// The system takes a short message packed as we keep it, status in the lowest byte; it sends
// only the bytes the status calls for.
bool WinMmOutput::write(const std::uint8_t* bytes, std::size_t count) {
    const DWORD message = packMessage(bytes[0], count > 1 ? bytes[1] : 0, count > 2 ? bytes[2] : 0);
    return ::midiOutShortMsg(device->handle, message) == MMSYSERR_NOERROR;
}

}  // namespace platform
