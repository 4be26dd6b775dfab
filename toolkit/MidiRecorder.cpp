/*
 * Collects timestamped messages and markers in memory and turns them into a MIDI file that is
 * rewritten whole. record() and marker() push entries to pending; the flusher thread, started by
 * open(), swaps them out, appends them to file and writes it. Pending and stopping are shared
 * under lock, while file needs none, because close() joins the thread before its own last flush.
 * Before a successful open() and after close(), entries are ignored.
 */
#include "toolkit/MidiRecorder.h"

#include <chrono>
#include <ctime>
#include <filesystem>

#include "toolkit/platform/FilePaths.h"
#include "toolkit/platform/MillisecondCounter.h"
#include "toolkit/platform/ShortMessage.h"

namespace {

// 120 bpm at 500 ticks a quarter: a tick is a millisecond.
constexpr int kTicksPerQuarter = 500;
// The three bytes are 0x07A120, 500000 microseconds a quarter; over 500 ticks that is 1000
// microseconds each, so elapsed() serves as a tick unchanged.
const std::string kHalfSecondQuarter{"\x07\xA1\x20", 3};

// When the recording began, as a reader of the file is told it: "recorded 2026-12-22 09:40".
std::string recordedAt() {
    const std::time_t now = std::time(nullptr);
    char text[32];
    std::strftime(text, sizeof text, "recorded %Y-%m-%d %H:%M", std::localtime(&now));
    return text;
}

}  // namespace

platform::FileWrite MidiRecorder::open(const std::string& recordingPath, Teller teller) {
    path = recordingPath;
    tell = std::move(teller);
    file.setFormat(0);
    file.setTicksPerQuarter(kTicksPerQuarter);
    file.addTrack();
    file.addMeta(0, 0, MidiFile::kTempo, kHalfSecondQuarter);
    file.addMeta(0, 0, MidiFile::kText, recordedAt());
    const std::vector<std::uint8_t> empty = file.write();
    const platform::FileWrite made = platform::makeFile(
        path, std::string_view(reinterpret_cast<const char*>(empty.data()), empty.size()));
    if (!made) {
        return made;
    }
    startMs = platform::millisecondCounter();
    started = true;
    flusher = std::thread([this] { flushLoop(); });
    return made;
}

std::uint32_t MidiRecorder::elapsed() const {
    return static_cast<std::uint32_t>(platform::millisecondCounter() - startMs);
}

void MidiRecorder::record(int status, int data1, int data2) {
    // A MIDI file holds no system messages among its events.
    if (!started || status < 0x80 || status >= 0xF0) {
        return;
    }
    // The status goes in the low byte: note-on 0x90, key 60, velocity 100 become 0x643C90.
    tracker.sent(static_cast<std::uint32_t>(status | data1 << 8 | data2 << 16));
    add({elapsed(), static_cast<std::uint8_t>(status), static_cast<std::uint8_t>(data1),
         static_cast<std::uint8_t>(data2), ""});
}

void MidiRecorder::marker(const std::string& text) {
    if (started) {
        // Status 0 tells flush() this is a marker; record() lets nothing below 0x80 through.
        add({elapsed(), 0, 0, 0, text});
    }
}

void MidiRecorder::recordReset() {
    if (!started) {
        return;
    }
    for (std::uint32_t message : tracker.silencingMessages()) {
        record(platform::messageByte(message, 0), platform::messageByte(message, 1),
               platform::messageByte(message, 2));
    }
}

void MidiRecorder::add(Entry entry) {
    std::lock_guard<std::mutex> guard(lock);
    anything = true;
    pending.push_back(std::move(entry));
}

void MidiRecorder::flushLoop() {
    std::unique_lock<std::mutex> guard(lock);
    while (!stopping) {
        wake.wait_for(guard, std::chrono::milliseconds(kFlushMs));
        if (!stopping && !pending.empty()) {
            // flush() takes the same lock, which a thread cannot lock twice, and the disk write
            // must not hold up a thread in add().
            guard.unlock();
            // Read before flush() replaces it, so only the first of several failures in a row is
            // told.
            const bool failedBefore = !failure.empty();
            if (!flush() && !failedBefore) {
                tell("cannot save " + path + ": " + failure + "; it keeps the take's first " +
                     keptLength() + ", and saving is tried again every second");
            }
            guard.lock();
        }
    }
}

bool MidiRecorder::flush() {
    const std::uint32_t upTo = elapsed();
    std::vector<Entry> taken;
    {
        std::lock_guard<std::mutex> guard(lock);
        taken.swap(pending);
    }
    for (const Entry& entry : taken) {
        if (entry.status == 0) {
            file.addMeta(0, entry.ms, MidiFile::kMarker, entry.text);
        } else {
            file.addChannelMessage(0, entry.ms, entry.status, entry.data1, entry.data2);
        }
    }
    // The entries stay in file even when this fails, so the next flush writes them again with
    // whatever came since.
    const platform::FileWrite written = platform::replaceFileContents(path, file.write());
    if (written) {
        keptMs = upTo;
    }
    failure = written.problem;
    return static_cast<bool>(written);
}

std::string MidiRecorder::keptLength() const {
    return std::to_string(keptMs / 1000) + " s";
}

bool MidiRecorder::close() {
    if (!started) {
        return true;
    }
    {
        std::lock_guard<std::mutex> guard(lock);
        // Set under the lock, so the flusher cannot miss the wake-up between testing stopping and
        // starting to wait, which would delay the join by up to a second.
        stopping = true;
    }
    wake.notify_one();
    flusher.join();
    started = false;
    if (!anything) {
        std::error_code error;
        // This overload reports a failure through error instead of throwing, which matters because
        // the destructor calls close().
        std::filesystem::remove(path, error);
        return true;
    }
    // Kept before flush() overwrites failure. That flush runs even with nothing pending, as the
    // last write may have failed.
    const bool toldFailure = !failure.empty();
    if (flush()) {
        if (toldFailure) {
            tell(path + " is saved whole after all");
        }
        return true;
    }
    tell("the take could not be saved whole: " + failure + "; " + path + " keeps its first " +
         keptLength() + " of " + std::to_string(elapsed() / 1000) + " s");
    return false;
}
