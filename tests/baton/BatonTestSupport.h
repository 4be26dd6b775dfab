#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "conductor/baton/BatonLink.h"
#include "tests/support/TestSupport.h"

namespace batontest {

struct Message {
    int status;
    int data1;
    int data2;
};

// Feeds the messages to the decoder, stamped with consecutive times from firstTime on.
void decodeAll(BatonLink& link, const std::vector<Message>& messages, std::uint32_t firstTime = 1);

// A link whose output is a file in a fresh folder, so a test sees the exact bytes it sent.
class LinkWithOutput {
  public:
    LinkWithOutput();

    // The bytes sent since the last call.
    std::vector<std::uint8_t> takeSent();
    std::string file(const std::string& name) const { return folder.file(name); }

    testsupport::TempDir folder;
    testsupport::ScopedEnv api{"KOVEX_MIDI_API", "none"};
    testsupport::ScopedEnv outputs{
        "KOVEX_MIDI_OUT", testsupport::streamDevices({{"baton", folder.file("to-baton")}})};
    testsupport::ScopedEnv inputs{"KOVEX_MIDI_IN", ""};
    BatonLink link;

  private:
    std::size_t seen = 0;
};

// The bytes of the messages, status first.
std::vector<std::uint8_t> bytesOf(std::initializer_list<Message> messages);
std::vector<std::uint8_t> commandBytes(int data1, int data2);  // 175 0 0 then 160 data1 data2

}  // namespace batontest
