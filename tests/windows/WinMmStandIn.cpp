// A stand-in for winmm.dll with MIDI devices, for the tests of the platform's WinMM half: Wine
// has none on a machine without sound hardware. Built into the test's own folder only, so that
// only the test loads it (Wine told to prefer it to its own), never a real program.
//
// Two output devices of one name, as two ports of one make are, and one input device. An output
// device opens once at a time, as many drivers do; what it is sent is kept for the test. The
// test plays a message into the input device, delivered on a thread of the stand-in's own as
// the system delivers it.
// The system's declarations, as the DLL that defines them sees them (not as imports).
#define _WINMM_
#include <windows.h>
// After windows.h, whose types it uses.
#include <mmsystem.h>

#include <mutex>
#include <thread>
#include <vector>

namespace {

constexpr UINT kOutputs = 2;
constexpr UINT kInputs = 1;

struct Output {
    bool open = false;
    std::vector<DWORD> sent;
};

struct Input {
    bool open = false;
    bool started = false;
    DWORD_PTR callback = 0;
    DWORD_PTR instance = 0;
    DWORD startedAt = 0;
};

std::mutex lock;
Output outputs[kOutputs];
Input inputs[kInputs];

// Handles are the device number plus one.
template <class Handle>
UINT deviceOf(Handle handle) {
    return static_cast<UINT>(reinterpret_cast<UINT_PTR>(handle) - 1);
}

template <class Handle>
Handle handleOf(UINT device) {
    return reinterpret_cast<Handle>(static_cast<UINT_PTR>(device) + 1);
}

void name(WCHAR* into, const wchar_t* text) {
    lstrcpynW(into, text, MAXPNAMELEN);
}

}  // namespace

extern "C" {

__declspec(dllexport) MMRESULT WINAPI timeBeginPeriod(UINT) {
    return TIMERR_NOERROR;
}

__declspec(dllexport) MMRESULT WINAPI timeEndPeriod(UINT) {
    return TIMERR_NOERROR;
}

__declspec(dllexport) UINT WINAPI midiOutGetNumDevs() {
    return kOutputs;
}

__declspec(dllexport) MMRESULT WINAPI
    midiOutGetDevCapsW(UINT_PTR device, MIDIOUTCAPSW* caps, UINT) {
    if (device >= kOutputs) {
        return MMSYSERR_BADDEVICEID;
    }
    name(caps->szPname, L"Stand-in Synth");
    return MMSYSERR_NOERROR;
}

__declspec(dllexport) MMRESULT WINAPI
    midiOutOpen(HMIDIOUT* handle, UINT device, DWORD_PTR, DWORD_PTR, DWORD) {
    std::lock_guard<std::mutex> guard(lock);
    if (device >= kOutputs) {
        return MMSYSERR_BADDEVICEID;
    }
    if (outputs[device].open) {
        return MMSYSERR_ALLOCATED;
    }
    outputs[device].open = true;
    *handle = handleOf<HMIDIOUT>(device);
    return MMSYSERR_NOERROR;
}

__declspec(dllexport) MMRESULT WINAPI midiOutShortMsg(HMIDIOUT handle, DWORD message) {
    std::lock_guard<std::mutex> guard(lock);
    outputs[deviceOf(handle)].sent.push_back(message);
    return MMSYSERR_NOERROR;
}

__declspec(dllexport) MMRESULT WINAPI midiOutReset(HMIDIOUT) {
    return MMSYSERR_NOERROR;
}

__declspec(dllexport) MMRESULT WINAPI midiOutClose(HMIDIOUT handle) {
    std::lock_guard<std::mutex> guard(lock);
    outputs[deviceOf(handle)].open = false;
    return MMSYSERR_NOERROR;
}

__declspec(dllexport) UINT WINAPI midiInGetNumDevs() {
    return kInputs;
}

__declspec(dllexport) MMRESULT WINAPI midiInGetDevCapsW(UINT_PTR device, MIDIINCAPSW* caps, UINT) {
    if (device >= kInputs) {
        return MMSYSERR_BADDEVICEID;
    }
    name(caps->szPname, L"Stand-in Keys");
    return MMSYSERR_NOERROR;
}

__declspec(dllexport) MMRESULT WINAPI
    midiInOpen(HMIDIIN* handle, UINT device, DWORD_PTR callback, DWORD_PTR instance, DWORD flags) {
    std::lock_guard<std::mutex> guard(lock);
    if (device >= kInputs) {
        return MMSYSERR_BADDEVICEID;
    }
    if (inputs[device].open || (flags & CALLBACK_TYPEMASK) != CALLBACK_FUNCTION) {
        return inputs[device].open ? MMSYSERR_ALLOCATED : MMSYSERR_INVALFLAG;
    }
    inputs[device] = Input{true, false, callback, instance, 0};
    *handle = handleOf<HMIDIIN>(device);
    return MMSYSERR_NOERROR;
}

__declspec(dllexport) MMRESULT WINAPI midiInStart(HMIDIIN handle) {
    std::lock_guard<std::mutex> guard(lock);
    inputs[deviceOf(handle)].started = true;
    inputs[deviceOf(handle)].startedAt = GetTickCount();
    return MMSYSERR_NOERROR;
}

__declspec(dllexport) MMRESULT WINAPI midiInStop(HMIDIIN handle) {
    std::lock_guard<std::mutex> guard(lock);
    inputs[deviceOf(handle)].started = false;
    return MMSYSERR_NOERROR;
}

__declspec(dllexport) MMRESULT WINAPI midiInReset(HMIDIIN handle) {
    return midiInStop(handle);
}

__declspec(dllexport) MMRESULT WINAPI midiInClose(HMIDIIN handle) {
    std::lock_guard<std::mutex> guard(lock);
    inputs[deviceOf(handle)] = Input{};
    return MMSYSERR_NOERROR;
}

// For the test: plays a message into the input device, from a thread of the stand-in's as the
// system would, and returns once it was delivered (or dropped while the device is stopped).
__declspec(dllexport) void standInPlay(UINT device, DWORD message) {
    std::thread([device, message] {
        Input input;
        {
            std::lock_guard<std::mutex> guard(lock);
            input = inputs[device];
        }
        if (input.started) {
            reinterpret_cast<DRVCALLBACK*>(input.callback)(handleOf<HDRVR>(device), MIM_DATA,
                                                           input.instance, message,
                                                           GetTickCount() - input.startedAt);
        }
    }).join();
}

// For the test: every message the output device was sent, oldest first; the record is emptied.
__declspec(dllexport) UINT standInTakeSent(UINT device, DWORD* messages, UINT room) {
    std::lock_guard<std::mutex> guard(lock);
    std::vector<DWORD>& sent = outputs[device].sent;
    const UINT count = static_cast<UINT>(sent.size() < room ? sent.size() : room);
    for (UINT i = 0; i < count; ++i) {
        messages[i] = sent[i];
    }
    sent.clear();
    return count;
}

}  // extern "C"
