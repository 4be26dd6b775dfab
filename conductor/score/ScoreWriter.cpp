/*
 * Both overloads append an event's bytes to the score; the list one narrows its ints to bytes and
 * calls the other.
 */
#include "conductor/score/ScoreWriter.h"

#include "conductor/score/ScoreEvent.h"

namespace {

constexpr int kMaxDelta = 255;
constexpr int kHeaderBytes = 3;

}  // namespace

void ScoreWriter::add(int delta, int type, const std::vector<std::uint8_t>& data) {
    // A delta of 600 becomes two rests and leaves 90 for the event; exactly 255 needs no rest.
    for (; delta > kMaxDelta; delta -= kMaxDelta) {
        score.insert(score.end(), {kHeaderBytes, Rest, kMaxDelta});
    }
    // The length counts the header too, so two data bytes give 5.
    score.push_back(static_cast<std::uint8_t>(kHeaderBytes + data.size()));
    score.push_back(static_cast<std::uint8_t>(type));
    score.push_back(static_cast<std::uint8_t>(delta));
    score.insert(score.end(), data.begin(), data.end());
}

void ScoreWriter::add(int delta, int type, std::initializer_list<int> data) {
    std::vector<std::uint8_t> bytes;
    for (int byte : data) {
        bytes.push_back(static_cast<std::uint8_t>(byte));
    }
    add(delta, type, bytes);
}
