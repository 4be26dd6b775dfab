#pragma once

#include <cstdint>
#include <istream>
#include <string>
#include <vector>

// Turns the text form of a score into the byte-coded score file the conductor plays.
//
// One event a line: the ticks since the previous event, the event's name, its data bytes.
// A key may be written as a note name: c4 is 60, f#3 is 54, bb2 is 46. A word that starts
// with "#" starts a comment.
// A delta above 255 is written as rests before the event.
//
//   0   program  1 19        track 1 plays program 19
//   24  chord    1 c4 70 e4 70 g4 70
class ScoreCompiler {
  public:
    // False with a message naming the line when the text is not a score.
    bool compile(std::istream& text, std::vector<std::uint8_t>& score);
    const std::string& getError() const { return error; }

  private:
    bool compileLine(const std::string& line, std::vector<std::uint8_t>& score);
    bool parseDelta(const std::string& word, int& delta);
    bool parseByte(const std::string& word, int& byte);
    bool fail(const std::string& message);

    std::string error;
};
