/*
 * Collects timed messages and markers in memory and has a background thread turn them into a MIDI
 * file on disk. record, marker and recordReset push entries onto pending under the lock; flush
 * swaps that list out, adds it to file and rewrites the whole file. Nothing is recorded until open
 * has returned kMade. close joins the thread before the last flush, so file is never used by two
 * threads at once.
 */
#include "toolkit/MidiRecorder.h"

#include <chrono>
#include <ctime>
#include <filesystem>
#include <iostream>

#include "toolkit/platform/FilePaths.h"
#include "toolkit/platform/MillisecondCounter.h"
#include "toolkit/platform/ShortMessage.h"

namespace {

// 120 bpm at 500 ticks a quarter: a tick is a millisecond.
constexpr int kTicksPerQuarter = 500;
// The three bytes are 0x07A120 = 500000 microseconds a quarter, which over 500 ticks makes 1000
// microseconds a tick.
const std::string kHalfSecondQuarter{"\x07\xA1\x20", 3};

// When the recording began, as a reader of the file is told it: "recorded 2026-12-22 09:40".
std::string recordedAt() {
    const std::time_t now = std::time(nullptr);
    char text[32];
    std::strftime(text, sizeof text, "recorded %Y-%m-%d %H:%M", std::localtime(&now));
    return text;
}

}  // namespace

platform::NewFile MidiRecorder::open(const std::string& recordingPath) {
    path = recordingPath;
    file.setFormat(0);
    file.setTicksPerQuarter(kTicksPerQuarter);
    file.addTrack();
    file.addMeta(0, 0, MidiFile::kTempo, kHalfSecondQuarter);
    file.addMeta(0, 0, MidiFile::kText, recordedAt());
    const std::vector<std::uint8_t> empty = file.write();
    const platform::NewFile made = platform::makeFile(
        path, std::string_view(reinterpret_cast<const char*>(empty.data()), empty.size()));
    if (made != platform::NewFile::kMade) {
        return made;
    }
    // Time zero is taken only once the file exists. On the return above, started stays false, so
    // the recording calls and close() do nothing.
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
    // The tracker takes the message packed with the status lowest: 0x90, 60, 100 becomes 0x643C90.
    // It must see each recorded message, or recordReset would not know which notes still sound.
    tracker.sent(static_cast<std::uint32_t>(status | data1 << 8 | data2 << 16));
    add({elapsed(), static_cast<std::uint8_t>(status), static_cast<std::uint8_t>(data1),
         static_cast<std::uint8_t>(data2), ""});
}

void MidiRecorder::marker(const std::string& text) {
    if (started) {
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
            // flush takes the same mutex, which is not recursive, so holding it here would
            // deadlock. A stop that arrives meanwhile is seen by the loop condition once the lock
            // is back.
            guard.unlock();
            flush();
            guard.lock();
        }
    }
}

bool MidiRecorder::flush() {
    std::vector<Entry> taken;
    {
        std::lock_guard<std::mutex> guard(lock);
        // The swap keeps the lock short: encoding and disk work happen outside it, and the
        // program's thread can go on pushing.
        taken.swap(pending);
    }
    for (const Entry& entry : taken) {
        if (entry.status == 0) {
            file.addMeta(0, entry.ms, MidiFile::kMarker, entry.text);
        } else {
            file.addChannelMessage(0, entry.ms, entry.status, entry.data1, entry.data2);
        }
    }
    // Entries stay in file even when this write fails, so the next write carries them again.
    return platform::replaceFileContents(path, file.write());
}

void MidiRecorder::close() {
    if (!started) {
        return;
    }
    {
        // Setting the flag under the lock keeps it from falling between the flusher's check and
        // its wait, where the notification would be missed and the join would last up to a full
        // kFlushMs.
        std::lock_guard<std::mutex> guard(lock);
        stopping = true;
    }
    wake.notify_one();
    flusher.join();
    started = false;
    if (!anything) {
        std::error_code error;
        std::filesystem::remove(path, error);
        return;
    }
    if (!flush()) {
        std::cerr << "The recording could not be written to " << path << std::endl;
    }
}
