/*
 * Pins the exact wording, column spaces included, of the lines that describe MIDI messages and
 * file events. Live messages go straight to messageText, while file events are first wrapped in a
 * one-track file, parsed by MidiFile and then given to eventText. A last test checks how the black
 * keys are spelled in sharps and in flats.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "MessageText.h"
#include "tests/support/TestSupport.h"

namespace {

struct Case {
    const char* name;
    platform::ShortMessage message;
    const char* text;
};

class MessageTextTest : public ::testing::TestWithParam<Case> {};

TEST_P(MessageTextTest, ReadsAsAMusicianNamesIt) {
    EXPECT_EQ(messageText(GetParam().message), GetParam().text);
}

// The bar has one # for each whole eight of velocity here: 100 / 8 gives 12, and 7 gives none, so
// that line ends in its two spaces. Key 60 is C4 with twelve keys to the octave, which puts key 21
// at A0 and key 0 at C-1. Pitch bend is 14 bits with the low seven first, less 8192: (64 << 7) -
// 8192 is 0.
INSTANTIATE_TEST_SUITE_P(
    Messages, MessageTextTest,
    ::testing::Values(
        Case{"NoteOn", {0x90, 60, 100}, "ch  1  note on  C4   vel 100  ############"},
        Case{"SoftSharpOnLastChannel", {0x9F, 61, 7}, "ch 16  note on  C#4  vel   7  "},
        Case{"NoteOnWithoutVelocity", {0x90, 21, 0}, "ch  1  note off A0"},
        Case{"NoteOffLowestKey", {0x81, 0, 64}, "ch  2  note off C-1"},
        Case{"SustainOn", {0xB0, 64, 127}, "ch  1  sustain on"},
        Case{"SustainOff", {0xB0, 64, 0}, "ch  1  sustain off"},
        Case{"AllNotesOff", {0xB3, 123, 0}, "ch  4  all notes off"},
        Case{"OtherController", {0xB0, 7, 90}, "ch  1  controller 7 = 90"},
        Case{"ProgramChange", {0xC1, 5}, "ch  2  program 5"},
        Case{"PitchBendCentre", {0xE0, 0, 64}, "ch  1  pitch bend 0"},
        Case{"PitchBendLowest", {0xE0, 0, 0}, "ch  1  pitch bend -8192"},
        Case{"KeyPressure", {0xA0, 60, 90}, "ch  1  key pressure C4 = 90"},
        Case{"ChannelPressure", {0xD2, 33}, "ch  3  channel pressure 33"},
        Case{"SystemMessage", {0xF8}, "system 0xf8"}),
    [](const auto& info) { return std::string(info.param.name); });

struct FileCase {
    const char* name;
    std::vector<std::uint8_t> event;  // as a track holds it, its delta first
    const char* text;
};

std::ostream& operator<<(std::ostream& os, const FileCase& c) {
    return os << c.name;
}

class EventTextTest : public ::testing::TestWithParam<FileCase> {};

// The one event of a file of one track, read back as a MIDI file reader gives it.
TEST_P(EventTextTest, ReadsAsAMusicianNamesIt) {
    std::vector<std::uint8_t> track = GetParam().event;
    // A delta of 0 and End of Track close the track. The reader does not list that event, which is
    // why the track is expected to hold a single one.
    track.insert(track.end(), {0x00, 0xFF, 0x2F, 0x00});
    const std::vector<std::uint8_t> bytes = testsupport::midiFileBytes(0, 96, {track});
    MidiFile file;
    ASSERT_TRUE(file.read(bytes.data(), bytes.size())) << file.getError();
    ASSERT_EQ(file.getTracks().at(0).size(), 1u);
    EXPECT_EQ(eventText(file, file.getTracks()[0][0], Spelling::Sharps), GetParam().text);
}

// A tempo is three bytes of microseconds a quarter, high byte first: 07 A1 20 is 500000, and
// 60000000 / 500000 gives 120 bpm; zero has no such quotient, so its line shows the microseconds
// alone. The denominator of a time signature is a power of two, 3 for 8, and the sharps are a
// signed byte, so 0xFD is -3, three flats.
INSTANTIATE_TEST_SUITE_P(
    Events, EventTextTest,
    ::testing::Values(
        FileCase{"NoteOnAsALiveMessage",
                 {0x00, 0x91, 60, 100},
                 "ch  2  note on  C4   vel 100  ############"},
        FileCase{"Tempo",
                 {0x00, 0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20},
                 "tempo 120.00 bpm (500000 us a quarter)"},
        FileCase{"TempoOfAnOddLength",
                 {0x00, 0xFF, 0x51, 0x02, 0x07, 0xA1},
                 "tempo, 2 bytes (a tempo takes 3)"},
        FileCase{"TempoOfZero", {0x00, 0xFF, 0x51, 0x03, 0, 0, 0}, "tempo 0 us a quarter"},
        FileCase{"TimeSignature", {0x00, 0xFF, 0x58, 0x04, 6, 3, 24, 8}, "time signature 6/8"},
        FileCase{"TimeSignatureWithAHugeDenominator",
                 {0x00, 0xFF, 0x58, 0x04, 6, 200, 24, 8},
                 "time signature, 4 bytes (malformed)"},
        FileCase{"KeySignatureInFlats",
                 {0x00, 0xFF, 0x59, 0x02, 0xFD, 1},
                 "key signature 3 flats minor"},
        FileCase{"KeySignatureOfOneSharp",
                 {0x00, 0xFF, 0x59, 0x02, 1, 0},
                 "key signature 1 sharp major"},
        FileCase{"Marker", {0x00, 0xFF, 0x06, 0x06, 'b', 'e', 'a', 't', ' ', '1'}, "marker beat 1"},
        FileCase{
            "TrackNameWithALineEnd", {0x00, 0xFF, 0x03, 0x03, 'a', '\n', 'b'}, "track name a?b"},
        FileCase{"OtherMeta", {0x00, 0xFF, 0x7F, 0x02, 1, 2}, "meta 0x7f, 2 bytes"},
        FileCase{
            "SystemExclusive", {0x00, 0xF0, 0x03, 0x7E, 0x01, 0xF7}, "system exclusive, 3 bytes"}),
    [](const auto& info) { return std::string(info.param.name); });

// Under a flat key signature the black keys are flats, in every message that names a key.
TEST(MessageText, NamesTheBlackKeysAsTheKeySignatureSpellsThem) {
    const platform::ShortMessage noteOn{0x90, 68, 100};
    EXPECT_EQ(messageText(noteOn, Spelling::Sharps), "ch  1  note on  G#4  vel 100  ############");
    EXPECT_EQ(messageText(noteOn, Spelling::Flats), "ch  1  note on  Ab4  vel 100  ############");
    EXPECT_EQ(messageText({0x80, 70, 0}, Spelling::Flats), "ch  1  note off Bb4");
    EXPECT_EQ(messageText({0xA0, 61, 9}, Spelling::Flats), "ch  1  key pressure Db4 = 9");
    // E has no flat spelling here, and the first 20 characters take in the key's name and its
    // padding but not the velocity.
    EXPECT_EQ(messageText({0x90, 64, 100}, Spelling::Flats).substr(0, 20), "ch  1  note on  E4  ");
}

}  // namespace
