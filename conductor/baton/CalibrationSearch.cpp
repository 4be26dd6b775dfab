#include "conductor/baton/CalibrationSearch.h"

#include <iostream>

#include "conductor/baton/BatonLink.h"
#include "toolkit/platform/FilePaths.h"

namespace {

struct Place {
    const char* path;
    const char* shown;  // the name the message gives the file, as the program writes paths
};

const Place kStartupPlaces[] = {{".\\calib.def", ".\\calib.def"},
                                {"..\\calib.def", "..\\calib.def"},
                                {"c:\\kovex\\data\\calib.def", "c:\\kovex\\data\\calib.def"}};

// Unlike the start-up list, this one also tries the data directory without a drive letter, which
// Windows resolves on the current drive.
const Place kCommandPlaces[] = {{"calib.def", ".\\calib.def"},
                                {"..\\calib.def", "..\\calib.def"},
                                {"\\kovex\\data\\calib.def", "\\kovex\\data\\calib.def"},
                                {"c:\\kovex\\data\\calib.def", "c:\\kovex\\data\\calib.def"}};

// Reads the file of the first place the link accepts and says which it was; false, after
// saying so, when it accepts none.
template <std::size_t N>
bool readFirstAccepted(BatonLink& link, const Place (&places)[N], const char* readText,
                       const char* missingText) {
    for (const Place& place : places) {
        if (link.readCalibrationFile(place.path) == 1) {
            // The file as this system names it, so that the performer can find it.
            std::cout << readText << " \"" << platform::hostPath(place.shown) << "\"." << std::endl;
            return true;
        }
    }
    std::cout << missingText << std::endl;
    return false;
}

}  // namespace

bool searchCalibrationAtStartup(BatonLink& link) {
    return readFirstAccepted(link, kStartupPlaces, "Reading calibration from",
                             "Could not find calibration file.  "
                             "Radio Drum using default EPROM calibration");
}

void searchCalibrationOnCommand(BatonLink& link) {
    readFirstAccepted(link, kCommandPlaces, "Read calibration from file",
                      "Could not find calibration file for Radio Drum.");
}
