/*
 * Puts MIDI messages and file events into words, one line each. eventText sends channel messages
 * to messageText, which puts the channel before a wording chosen by kind, and words meta events by
 * their type, checking the payload's length before decoding numbers from it. No spelling is
 * remembered here: spellingSet reads it from a key signature, and the caller passes it back in
 * with the events that follow.
 */
#include "MessageText.h"

#include <cstdio>

namespace {

// Both metaText and spellingSet go by this type, so the signature that is shown is also the one
// that sets the spelling.
constexpr int kKeySignature = 0x59;

// Key 60 is entry 0 in octave 60 / 12 - 1 = 4, so C4; key 61 is C#4 or Db4, and key 0 is C-1. The
// key must not be negative, which channelText ensures by masking.
std::string noteName(int key, Spelling spelling) {
    static const char* const sharps[] = {"C",  "C#", "D",  "D#", "E",  "F",
                                         "F#", "G",  "G#", "A",  "A#", "B"};
    static const char* const flats[] = {"C",  "Db", "D",  "Eb", "E",  "F",
                                        "Gb", "G",  "Ab", "A",  "Bb", "B"};
    const char* const* names = spelling == Spelling::Flats ? flats : sharps;
    return names[key % 12] + std::to_string(key / 12 - 1);
}

std::string controllerText(int controller, int value) {
    switch (controller) {
        // A pedal is a switch in MIDI: values 0 to 63 are off, 64 to 127 on.
        case 64:
            return value >= 64 ? "sustain on" : "sustain off";
        case 123:
            return "all notes off";
        default:
            return "controller " + std::to_string(controller) + " = " + std::to_string(value);
    }
}

// The fixed widths line up the velocities of successive notes; the longest names, such as C#-1,
// fill the four places.
std::string noteText(const char* what, int key, int velocity, Spelling spelling) {
    char text[80];
    std::snprintf(text, sizeof text, "%-9s%-4s vel %3d  ", what, noteName(key, spelling).c_str(),
                  velocity);
    // One mark for every 8 steps of velocity: 64 gives 8 marks, 127 gives 15, and below 8 there
    // are none.
    return text + std::string(static_cast<std::size_t>(velocity) / 8, '#');
}

std::string channelText(const platform::ShortMessage& message, Spelling spelling) {
    const int kind = message.kind();
    // Masking to seven bits keeps both values within 0 to 127, the range that the names and
    // numbers below count on.
    const int data1 = message.data1 & 0x7F;
    const int data2 = message.data2 & 0x7F;
    if (message.isNoteOn()) {
        return noteText("note on", data1, data2, spelling);
    }
    // Kind 0x90 gets here only when isNoteOn has turned it down; in MIDI a note-on with velocity 0
    // ends the note.
    if (kind == 0x80 || kind == 0x90) {
        return "note off " + noteName(data1, spelling);
    }
    if (kind == 0xB0) {
        return controllerText(data1, data2);
    }
    if (kind == 0xC0) {
        return "program " + std::to_string(data1);
    }
    if (kind == 0xE0) {
        // The second byte holds the upper seven bits: 0 and 64 make 64 * 128 = 8192, shown as 0,
        // the centre. The range is -8192 to 8191.
        return "pitch bend " + std::to_string((data2 << 7 | data1) - 8192);
    }
    if (kind == 0xA0) {
        return "key pressure " + noteName(data1, spelling) + " = " + std::to_string(data2);
    }
    // Of the channel message kinds only 0xD0 is left here; it has a single data byte.
    return "channel pressure " + std::to_string(data1);
}

// Bytes a text cannot show are shown as "?", so that a line stays one line.
std::string printable(const std::string& bytes) {
    std::string text = bytes;
    for (char& c : text) {
        // The cast matters where char is signed: bytes from 0x80 up, as in UTF-8 text, would be
        // negative and turn into "?".
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) {
            c = '?';
        }
    }
    return text;
}

std::string tempoText(const std::string& bytes) {
    if (bytes.size() != 3) {
        return "tempo, " + std::to_string(bytes.size()) + " bytes (a tempo takes 3)";
    }
    long microseconds = 0;
    for (char byte : bytes) {
        // The highest byte comes first: 07 A1 20 makes 500000 us, which is shown as 120.00 bpm.
        microseconds = microseconds << 8 | static_cast<unsigned char>(byte);
    }
    // Answered apart because the tempo below divides by this value.
    if (microseconds == 0) {
        return "tempo 0 us a quarter";
    }
    char text[64];
    std::snprintf(text, sizeof text, "tempo %.2f bpm (%ld us a quarter)", 60e6 / microseconds,
                  microseconds);
    return text;
}

std::string timeSignatureText(const std::string& bytes) {
    // The second byte is a power of two, so 6 and 3 read 6/8. An exponent above 31 would shift
    // past the width of a 32-bit unsigned, which is undefined.
    if (bytes.size() != 4 || static_cast<unsigned char>(bytes[1]) > 31) {
        return "time signature, " + std::to_string(bytes.size()) + " bytes (malformed)";
    }
    return "time signature " + std::to_string(static_cast<unsigned char>(bytes[0])) + "/" +
           std::to_string(1u << static_cast<unsigned char>(bytes[1]));
}

std::string keySignatureText(const std::string& bytes) {
    if (bytes.size() != 2) {
        return "key signature, " + std::to_string(bytes.size()) + " bytes (malformed)";
    }
    // The count is a signed byte, negative for flats: 0xFD is -3, "3 flats". Zero reads "0
    // sharps".
    const int accidentals = static_cast<signed char>(bytes[0]);
    const int count = accidentals < 0 ? -accidentals : accidentals;
    const std::string kind = accidentals < 0 ? " flat" : " sharp";
    return "key signature " + std::to_string(count) + kind + (count == 1 ? "" : "s") +
           (bytes[1] != 0 ? " minor" : " major");
}

std::string metaText(int type, const std::string& bytes) {
    static const char* const texts[] = {"text",       "copyright",    "track name",
                                        "instrument", "lyric",        "marker",
                                        "cue point",  "program name", "device name"};
    // The range and the table of nine names belong together: type 6 is texts[5], "marker".
    if (type >= 0x01 && type <= 0x09) {
        return std::string(texts[type - 1]) + " " + printable(bytes);
    }
    switch (type) {
        case MidiFile::kTempo:
            return tempoText(bytes);
        case MidiFile::kTimeSignature:
            return timeSignatureText(bytes);
        case kKeySignature:
            return keySignatureText(bytes);
        default:
            char text[64];
            std::snprintf(text, sizeof text, "meta 0x%02x, %zu bytes", type, bytes.size());
            return text;
    }
}

}  // namespace

std::string eventText(const MidiFile& file, const MidiFile::Event& event, Spelling spelling) {
    if (event.isChannelMessage()) {
        return messageText({event.status, event.data1, event.data2}, spelling);
    }
    if (event.status == MidiFile::kMeta) {
        return metaText(event.metaType, file.payload(event));
    }
    return "system exclusive, " + std::to_string(event.payloadSize) + " bytes";
}

std::optional<Spelling> spellingSet(const MidiFile& file, const MidiFile::Event& event) {
    if (event.status != MidiFile::kMeta || event.metaType != kKeySignature) {
        return std::nullopt;
    }
    const std::string bytes = file.payload(event);
    // A malformed signature sets nothing, so showFile goes on with the spelling it had.
    if (bytes.size() != 2) {
        return std::nullopt;
    }
    // No accidentals means Sharps, so a change to C major ends the flats of an earlier key.
    return static_cast<signed char>(bytes[0]) < 0 ? Spelling::Flats : Spelling::Sharps;
}

std::string messageText(const platform::ShortMessage& message, Spelling spelling) {
    // Statuses from 0xF0 up carry no channel, so they are answered before one is read from them.
    if (message.status >= 0xF0) {
        char text[32];
        std::snprintf(text, sizeof text, "system 0x%02x", message.status);
        return text;
    }
    char channel[16];
    // Channels are stored as 0 to 15 and shown as 1 to 16.
    std::snprintf(channel, sizeof channel, "ch %2d  ", message.channel() + 1);
    return channel + channelText(message, spelling);
}
