/*
 * Converts messages written as plain ints into the link's input or into raw bytes, and hands a
 * test the bytes its link has sent since it last asked.
 */
#include "tests/baton/BatonTestSupport.h"

namespace batontest {

void decodeAll(BatonLink& link, const std::vector<Message>& messages, std::uint32_t firstTime) {
    std::uint32_t time = firstTime;
    for (const Message& m : messages) {
        link.decodeMessage(TimedMessage{time++, static_cast<std::uint8_t>(m.status),
                                        static_cast<std::uint8_t>(m.data1),
                                        static_cast<std::uint8_t>(m.data2), 0});
    }
}

LinkWithOutput::LinkWithOutput() {
    link.setOutputPort(0);
}

std::vector<std::uint8_t> LinkWithOutput::takeSent() {
    const std::vector<std::uint8_t> all = testsupport::readFileBytes(folder.file("to-baton"));
    // Relies on the output file only growing: with 6 bytes seen and 12 in the file, the last 6 are
    // returned.
    std::vector<std::uint8_t> fresh(all.begin() + static_cast<std::ptrdiff_t>(seen), all.end());
    seen = all.size();
    return fresh;
}

std::vector<std::uint8_t> bytesOf(std::initializer_list<Message> messages) {
    std::vector<std::uint8_t> bytes;
    for (const Message& m : messages) {
        bytes.insert(bytes.end(),
                     {static_cast<std::uint8_t>(m.status), static_cast<std::uint8_t>(m.data1),
                      static_cast<std::uint8_t>(m.data2)});
    }
    return bytes;
}

std::vector<std::uint8_t> commandBytes(int data1, int data2) {
    // The 0xAF message goes before every command, so one command is six bytes.
    return bytesOf({{0xAF, 0, 0}, {0xA0, data1, data2}});
}

}  // namespace batontest
