#include "MessageText.h"

#include <cstdio>

namespace {

std::string noteName(int key) {
    static const char* const names[] = {"C",  "C#", "D",  "D#", "E",  "F",
                                        "F#", "G",  "G#", "A",  "A#", "B"};
    return names[key % 12] + std::to_string(key / 12 - 1);
}

std::string controllerText(int controller, int value) {
    switch (controller) {
        case 64:
            return value >= 64 ? "sustain on" : "sustain off";
        case 123:
            return "all notes off";
        default:
            return "controller " + std::to_string(controller) + " = " + std::to_string(value);
    }
}

std::string noteText(const char* what, int key, int velocity) {
    char text[80];
    std::snprintf(text, sizeof text, "%-9s%-4s vel %3d  ", what, noteName(key).c_str(), velocity);
    return text + std::string(static_cast<std::size_t>(velocity) / 8, '#');
}

std::string channelText(const platform::ShortMessage& message) {
    const int kind = message.kind();
    const int data1 = message.data1 & 0x7F;
    const int data2 = message.data2 & 0x7F;
    if (message.isNoteOn()) {
        return noteText("note on", data1, data2);
    }
    if (kind == 0x80 || kind == 0x90) {
        return "note off " + noteName(data1);
    }
    if (kind == 0xB0) {
        return controllerText(data1, data2);
    }
    if (kind == 0xC0) {
        return "program " + std::to_string(data1);
    }
    if (kind == 0xE0) {
        return "pitch bend " + std::to_string((data2 << 7 | data1) - 8192);
    }
    if (kind == 0xA0) {
        return "key pressure " + noteName(data1) + " = " + std::to_string(data2);
    }
    return "channel pressure " + std::to_string(data1);
}

}  // namespace

std::string messageText(const platform::ShortMessage& message) {
    if (message.status >= 0xF0) {
        char text[32];
        std::snprintf(text, sizeof text, "system 0x%02x", message.status);
        return text;
    }
    char channel[16];
    std::snprintf(channel, sizeof channel, "ch %2d  ", message.channel() + 1);
    return channel + channelText(message);
}
