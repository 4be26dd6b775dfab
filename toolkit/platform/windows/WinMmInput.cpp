#include "toolkit/platform/windows/WinMmInput.h"

#include "toolkit/platform/LoopWakeup.h"

namespace platform {

std::unique_ptr<WinMmInput> WinMmInput::open(UINT device) {
    std::unique_ptr<WinMmInput> input(new WinMmInput);
    const MMRESULT result =
        ::midiInOpen(&input->handle, device, reinterpret_cast<DWORD_PTR>(&WinMmInput::received),
                     reinterpret_cast<DWORD_PTR>(input.get()), CALLBACK_FUNCTION);
    return result == MMSYSERR_NOERROR ? std::move(input) : nullptr;
}

WinMmInput::~WinMmInput() {
    stop();
    // Reset and close return once the system's thread has finished with us.
    ::midiInReset(handle);
    ::midiInClose(handle);
}

bool WinMmInput::start(MidiInCallback newCallback, void* newInstance) {
    std::lock_guard<std::mutex> lock(mutex);
    if (callback != nullptr) {
        return true;
    }
    callback = newCallback;
    instance = newInstance;
    if (::midiInStart(handle) != MMSYSERR_NOERROR) {
        callback = nullptr;
        return false;
    }
    return true;
}

void WinMmInput::stop() {
    ::midiInStop(handle);
    std::lock_guard<std::mutex> lock(mutex);
    callback = nullptr;
}

// Exclusive dumps come as MIM_LONGDATA, and only into buffers given to the device: none is
// given, so they are skipped whole. Clock and active sensing come as MIM_DATA like any other
// message.
void CALLBACK WinMmInput::received(HMIDIIN, UINT message, DWORD_PTR self, DWORD_PTR data,
                                   DWORD_PTR time) {
    if (message == MIM_DATA) {
        reinterpret_cast<WinMmInput*>(self)->deliver(static_cast<DWORD>(data),
                                                     static_cast<DWORD>(time));
    }
}

void WinMmInput::deliver(DWORD data, DWORD time) {
    std::lock_guard<std::mutex> lock(mutex);
    if (callback != nullptr) {
        callback(instance, data & 0xFFFFFF, time);
        LoopWakeup::shared().raise();
    }
}

}  // namespace platform
