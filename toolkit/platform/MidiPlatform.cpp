/*
 * Opens, drives and closes MIDI devices behind handles and integer result codes. An open looks the
 * number up in the catalog, claims the device's identity unless it is the mapper, then creates the
 * sink or source, which the handle owns until its close. Outgoing messages are checked, written to
 * the sink and only then recorded in the tracker, from which a reset works out what to silence.
 * Incoming ones go from the source to the caller's callback. Both claim tables serve the whole
 * process, while the last open error is kept per thread.
 */
#include "toolkit/platform/MidiPlatform.h"

#include <cerrno>
#include <cstring>
#include <memory>

#include "toolkit/platform/DeviceCatalog.h"
#include "toolkit/platform/DeviceClaims.h"
#include "toolkit/platform/NoteTracker.h"
#include "toolkit/platform/ShortMessage.h"

namespace platform {

// Owned by the caller's handle from a successful midiOutOpen until midiOutClose deletes it.
struct MidiOutDevice {
    std::unique_ptr<MidiOutputSink> sink;
    std::string identity;  // empty for the mapper, which claims nothing
    NoteTracker notes;
};

struct MidiInDevice {
    std::unique_ptr<MidiInputSource> source;
    std::string identity;
    MidiInCallback callback;
    void* instance;
};

namespace {

// Failure codes beside the header's kBadDeviceId: kAllocated when the claim is already held,
// kNotReady when the sink refuses a write, kError when opening or starting fails.
constexpr int kError = 1;
constexpr int kInvalidHandle = 5;
constexpr int kAllocated = 4;
constexpr int kInvalidParameter = 11;
constexpr int kNotReady = 67;

// Never destroyed: the ports are global objects that close their devices at exit, after the
// statics that were first used later than their construction are gone.
DeviceClaims& outputClaims() {
    static DeviceClaims* claims = new DeviceClaims;
    return *claims;
}

DeviceClaims& inputClaims() {
    static DeviceClaims* claims = new DeviceClaims;
    return *claims;
}

// One text per thread, so opens on different threads cannot overwrite each other's reason.
std::string& lastOpenError() {
    thread_local std::string error;
    return error;
}

// What a stream device's path, or a system port, answered to a refused open.
std::string refusal(const DeviceCatalog::Device& device, int error) {
    // An empty path marks a system port, which is described by its name alone; the error number
    // goes unused.
    if (device.path.empty()) {
        return "the system's port " + device.name + " is gone or refused the connection";
    }
    return device.path + ": " + (error != 0 ? std::strerror(error) : "cannot be opened");
}

// Opens a device of the catalog under the exclusive-open rule; the result code, and on
// success the source or sink with the identity it claimed. A failure leaves its reason.
template <class Opened, class Open>
int openClaimed(const DeviceCatalog::Device* device, bool exclusive, DeviceClaims& claims,
                Open open, Opened& opened, std::string& identity) {
    lastOpenError().clear();
    if (device == nullptr) {
        lastOpenError() = "no such device";
        return kBadDeviceId;
    }
    // The mapper takes no claim, so a claim already held on output device 0 does not turn it away
    // here.
    identity = exclusive ? device->identity() : "";
    if (exclusive && !claims.claim(identity)) {
        lastOpenError() = "already open in this program";
        return kAllocated;
    }
    // Cleared so that refusal cannot report an error left by an earlier call; if it is still 0
    // after the open, the text is "cannot be opened".
    errno = 0;
    opened = open(*device);
    if (opened == nullptr) {
        lastOpenError() = refusal(*device, errno);
        // Without this, a device that failed to open would stay claimed and later opens would get
        // kAllocated.
        if (exclusive) {
            claims.release(identity);
        }
        return kError;
    }
    return 0;
}

// Checks only the data bytes the status calls for. A count of -1, for a status that starts no
// short message, skips the loop and fails at the return.
bool wellFormed(std::uint32_t message, int dataBytes) {
    for (int i = 1; i <= dataBytes; ++i) {
        if (messageByte(message, i) >= 0x80) {
            return false;
        }
    }
    return dataBytes >= 0;
}

std::vector<MidiDeviceEntry> entries(const DeviceCatalog& catalog) {
    std::vector<MidiDeviceEntry> list;
    for (int number = 0; number < catalog.count(); ++number) {
        list.push_back({catalog.name(number), catalog.kind(number)});
    }
    return list;
}

// The number comes back whether or not the caller wants the count of fits; a null pointer skips
// the count.
int numberNamed(const DeviceCatalog& catalog, const std::string& text, int* fits) {
    const DeviceCatalog::NameMatch match = catalog.findNamed(text);
    if (fits != nullptr) {
        *fits = match.fits;
    }
    return match.number;
}

}  // namespace

int midiOutGetNumDevs() {
    return DeviceCatalog::outputs().count();
}

std::string midiOutGetName(int device) {
    return DeviceCatalog::outputs().name(device);
}

std::vector<MidiDeviceEntry> midiOutList() {
    return entries(DeviceCatalog::outputs());
}

int midiOutFindNamed(const std::string& text, int* fits) {
    return numberNamed(DeviceCatalog::outputs(), text, fits);
}

int midiOutOpen(MidiOutHandle* handle, int device) {
    if (handle == nullptr) {
        return kInvalidParameter;
    }
    // Held in a local because the pointer from find and the opening lambda both use it until
    // openClaimed returns.
    const DeviceCatalog catalog = DeviceCatalog::outputs();
    const bool mapper = device == kMidiMapper;
    auto opened = std::make_unique<MidiOutDevice>();
    const int result = openClaimed(
        catalog.find(mapper ? 0 : device), !mapper, outputClaims(),
        [&](const DeviceCatalog::Device& d) { return catalog.openOutput(d); }, opened->sink,
        opened->identity);
    *handle = result == 0 ? opened.release() : nullptr;
    return result;
}

// For 0x403C90 the status 0x90 calls for two data bytes, so 0x90, 0x3C, 0x40 are written. For
// status 0xC0 only two bytes go out, and the third is neither checked nor sent.
int midiOutShortMsg(MidiOutHandle handle, std::uint32_t message) {
    if (handle == nullptr) {
        return kInvalidHandle;
    }
    const int dataBytes = dataByteCount(messageByte(message, 0));
    if (!wellFormed(message, dataBytes)) {
        return kInvalidParameter;
    }
    const std::uint8_t bytes[3] = {messageByte(message, 0), messageByte(message, 1),
                                   messageByte(message, 2)};
    if (!handle->sink->write(bytes, 1 + dataBytes)) {
        return kNotReady;
    }
    // Recorded only after the sink took the message: a refused note-on leaves nothing to silence,
    // and a refused note-off keeps its note marked.
    handle->notes.sent(message);
    return 0;
}

std::string midiOutGetProblem(MidiOutHandle handle) {
    return handle != nullptr ? handle->sink->problem() : "no device is open";
}

int midiOutReset(MidiOutHandle handle) {
    if (handle == nullptr) {
        return kInvalidHandle;
    }
    int result = 0;
    // The list is a separate copy, so the tracker may change as each message is sent. One refusal
    // does not stop the rest; it makes the result kNotReady, and its note stays marked for the
    // next reset.
    for (const std::uint32_t message : handle->notes.silencingMessages()) {
        result = midiOutShortMsg(handle, message) != 0 ? kNotReady : result;
    }
    return result;
}

int midiOutClose(MidiOutHandle handle) {
    if (handle == nullptr) {
        return kInvalidHandle;
    }
    // Must come first, while the sink still exists. Its result is ignored, so the device is closed
    // even when some messages were refused.
    midiOutReset(handle);
    outputClaims().release(handle->identity);
    delete handle;
    return 0;
}

int midiInGetNumDevs() {
    return DeviceCatalog::inputs().count();
}

std::string midiInGetName(int device) {
    return DeviceCatalog::inputs().name(device);
}

std::vector<MidiDeviceEntry> midiInList() {
    return entries(DeviceCatalog::inputs());
}

int midiInFindNamed(const std::string& text, int* fits) {
    return numberNamed(DeviceCatalog::inputs(), text, fits);
}

int midiInOpen(MidiInHandle* handle, int device, MidiInCallback callback, void* instance) {
    if (handle == nullptr) {
        return kInvalidParameter;
    }
    const DeviceCatalog catalog = DeviceCatalog::inputs();
    auto opened = std::make_unique<MidiInDevice>();
    opened->callback = callback;
    opened->instance = instance;
    const int result = openClaimed(
        catalog.find(device), true, inputClaims(),
        [&](const DeviceCatalog::Device& d) { return catalog.openInput(d); }, opened->source,
        opened->identity);
    *handle = result == 0 ? opened.release() : nullptr;
    return result;
}

int midiInStart(MidiInHandle handle) {
    if (handle == nullptr) {
        return kInvalidHandle;
    }
    // An input opened without a callback was only a test that the device is free.
    if (handle->callback == nullptr) {
        return 0;
    }
    return handle->source->start(handle->callback, handle->instance) ? 0 : kError;
}

int midiInStop(MidiInHandle handle) {
    if (handle == nullptr) {
        return kInvalidHandle;
    }
    handle->source->stop();
    return 0;
}

// The device stays open and claimed, and can be started again.
int midiInReset(MidiInHandle handle) {
    return midiInStop(handle);
}

int midiInClose(MidiInHandle handle) {
    if (handle == nullptr) {
        return kInvalidHandle;
    }
    // Delivery has to end before the delete, since a callback could otherwise run during teardown.
    handle->source->stop();
    inputClaims().release(handle->identity);
    delete handle;
    return 0;
}

std::string midiLastOpenError() {
    return lastOpenError();
}

}  // namespace platform
