#pragma once

#include <istream>
#include <string>
#include <vector>

// Beats given as a list, one a line: the beat's time in seconds in the MIDI file, then
// optionally the same time again, then optionally a label, `db` for the first beat of a bar
// (`db,3/4,-4`: what follows the comma is read and not used) and `b` or anything else for
// another beat. Blank lines and lines starting with # say nothing. The lists of beats that
// come with recorded performances have this form.
class BeatList {
  public:
    struct Beat {
        double ms;
        bool barStart;
    };

    // False with one line naming the file, the line and what is wrong.
    bool readFile(const std::string& path);
    bool read(std::istream& in, const std::string& name);
    const std::string& getError() const { return error; }

    // In time order, at least one once read.
    const std::vector<Beat>& getBeats() const { return beats; }

  private:
    bool readLine(const std::string& line);

    std::vector<Beat> beats;
    std::string error;
};
