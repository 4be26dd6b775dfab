/*
 * Checks how a history port sorts its queue and how a two-way port keeps its halves apart.
 * Messages reach the queue from a FIFO device, by insert or straight through process. A poll then
 * empties the queue into a list of note-ons and one ring of past values per channel and
 * controller.
 */
#include <gtest/gtest.h>

#include <vector>

#include "StreamDeviceSetup.h"
#include "toolkit/MidiHistoryPort.h"

namespace {

TEST(MidiHistoryPort, PollSortsNoteOnsAndControllersAndDropsTheRest) {
    StreamDeviceSetup devices;
    MidiHistoryPort port;
    port.setInputPort(0);
    ASSERT_EQ(port.start(), 0);
    // Running to six messages: two note-ons, two controller changes on channel 3, a two-byte
    // program change and a note-off.
    devices.play(0, {0x90, 60, 100, 0x90, 60, 0, 0xB3, 7, 100, 0xB3, 7, 50, 0xC0, 5, 0x80, 61, 0});
    ASSERT_TRUE(testsupport::waitFor([&] { return port.getCount() == 6; }));
    // A key typed on the computer keyboard takes the same road as one from the instrument.
    port.insert(TimedMessage{0, 0x95, 72, 90, 0});

    port.poll();
    EXPECT_EQ(port.getCount(), 0);
    // A note-on with velocity 0 still counts as a note-on, so two come from the device and one
    // from insert.
    ASSERT_EQ(port.getNoteOnCount(), 3);
    EXPECT_EQ(port.extractNoteOn().data2, 100);
    EXPECT_EQ(port.extractNoteOn().data2, 0);
    EXPECT_EQ(port.extractNoteOn().data1, 72);
    RingBuffer<std::uint8_t>& volume = port.controllerHistory(3, 7);
    EXPECT_EQ(volume.element(0), 50);
    EXPECT_EQ(volume.element(1), 100);
    EXPECT_EQ(volume.element(2), 0);
    EXPECT_EQ(port.controllerHistory(0, 5).element(0), 0) << "a program change is no controller";
}

TEST(MidiHistoryPort, ControllerHistoriesStartAtZeroAndKeepTheLastTen) {
    MidiHistoryPort port;
    // Twelve values go into a history of ten, so 1 and 2 are pushed out.
    for (int value = 1; value <= 12; ++value) {
        port.process(TimedMessage{0, 0xBF, 127, static_cast<std::uint8_t>(value), 0});
    }
    std::vector<int> kept;
    for (int back = 0; back < 10; ++back) {
        kept.push_back(port.controllerHistory(15, 127).element(back));
    }
    EXPECT_EQ(kept, (std::vector<int>{12, 11, 10, 9, 8, 7, 6, 5, 4, 3}));
    EXPECT_EQ(port.controllerHistory(14, 127).element(9), 0);
    EXPECT_EQ(port.controllerHistory(0, 0).element(0), 0);
}

TEST(MidiInOut, HalvesKeepTheirOwnPortsAndTraces) {
    StreamDeviceSetup devices;
    MidiInOut link;
    link.setInputPort(1);
    EXPECT_EQ(link.setOutputPort(3), 0);
    link.toggleInputTrace();
    EXPECT_EQ(link.getInputPort(), 1);
    EXPECT_EQ(link.getOutputPort(), 3);
    EXPECT_EQ(link.getInputTrace(), 1);
    EXPECT_EQ(link.getOutputTrace(), 0);
    // A trace setting is stored as 0 or 1, so 5 reads back as 1.
    link.setOutputTrace(5);
    link.setInputTrace(0);
    EXPECT_EQ(link.getInputTrace(), 0);
    EXPECT_EQ(link.getOutputTrace(), 1);
}

}  // namespace
