#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "toolkit/MidiFile.h"
#include "toolkit/platform/FilePaths.h"
#include "toolkit/platform/NoteTracker.h"

// Keeps every message a program sends its synthesizer, with the millisecond it was sent, and
// the markers the program adds, as a Standard MIDI File (format 0, one tick a millisecond).
//
// A thread of the recorder's own writes the file out whole every second while something new
// came, and close() once more at the end; each write goes to a file beside it that is then
// renamed over it, so the file on disk is always complete and playable, at worst a second old.
// A write that fails (a full disk) leaves the last complete take there; it is told at once,
// once until a write succeeds again, and tried again every second; the last write's outcome
// is told too, and decides whether the take was kept. The program's thread only hands over
// what it sends, under a lock held for a push.
class MidiRecorder {
  public:
    static constexpr int kFlushMs = 1000;

    // A line to tell the performer, without its end: given from the recorder's thread too.
    using Teller = std::function<void(const std::string& line)>;

    MidiRecorder() = default;
    ~MidiRecorder() { close(); }
    MidiRecorder(const MidiRecorder&) = delete;
    MidiRecorder& operator=(const MidiRecorder&) = delete;

    // Makes the file with the empty recording at once, so a path that cannot be written is
    // known before anything else starts. A file that stands there already, an earlier take, is
    // never written over: kExists then, and nothing recorded. What goes wrong with a later
    // write is told through `tell`.
    platform::FileWrite open(const std::string& path, Teller tell);
    bool isOpen() const { return started; }

    void record(int status, int data1, int data2);
    void marker(const std::string& text);
    // What the output's reset sends: a note-off for every note still sounding, then sustain
    // off where the pedal is down.
    void recordReset();
    // The last write; the recording is complete afterwards, unless it returns false (told
    // then), with the file holding the take as it was last written. A recording of nothing at
    // all (a start-up that failed) is removed, so that the same command can be given again.
    bool close();

  private:
    struct Entry {
        std::uint32_t ms;
        std::uint8_t status;
        std::uint8_t data1;
        std::uint8_t data2;
        std::string text;  // a marker's, when status is 0
    };

    std::uint32_t elapsed() const;
    void add(Entry entry);
    void flushLoop();
    // Takes what came since the last write into the file and writes it; false when the write
    // failed, and `failure` says why.
    bool flush();
    // "12 s": how far into the take the file on disk reaches.
    std::string keptLength() const;

    std::string path;
    Teller tell;
    bool started = false;
    std::int64_t startMs = 0;
    platform::NoteTracker tracker;

    std::mutex lock;
    std::condition_variable wake;
    bool stopping = false;
    bool anything = false;  // whether anything was ever recorded
    std::vector<Entry> pending;
    std::thread flusher;

    // The flusher's own, and close()'s once the flusher has ended.
    MidiFile file;
    // The last write failed: why. The milliseconds of the take that the file on disk holds.
    std::string failure;
    std::uint32_t keptMs = 0;
};
