#include "conductor/baton/CalibrationSearch.h"

#include <iostream>

#include "conductor/baton/BatonLink.h"

namespace {

struct Place {
    const char* path;
    const char* shown;  // the name the message gives the file
};

const Place kStartupPlaces[] = {{".\\calib.def", ".\\calib.def"},
                                {"..\\calib.def", "..\\calib.def"},
                                {"c:\\kovex\\data\\calib.def", "c:\\kovex\\data\\calib.def"}};

const Place kCommandPlaces[] = {{"calib.def", ".\\calib.def"},
                                {"..\\calib.def", "..\\calib.def"},
                                {"\\kovex\\data\\calib.def", "\\kovex\\data\\calib.def"},
                                {"c:\\kovex\\data\\calib.def", "c:\\kovex\\data\\calib.def"}};

// The first place whose file the link accepts, or nullptr.
template <std::size_t N>
const Place* firstAccepted(BatonLink& link, const Place (&places)[N]) {
    for (const Place& place : places) {
        if (link.readCalibrationFile(place.path) == 1) {
            return &place;
        }
    }
    return nullptr;
}

}  // namespace

void searchCalibrationAtStartup(BatonLink& link) {
    if (const Place* found = firstAccepted(link, kStartupPlaces)) {
        std::cout << "Reading calibration from \"" << found->shown << "\"." << std::endl;
        return;
    }
    std::cout << "Could not find calibration file.  "
              << "Radio Drum using default EPROM calibration" << std::endl;
    link.requestCalibrationDump();
}

void searchCalibrationOnCommand(BatonLink& link) {
    if (const Place* found = firstAccepted(link, kCommandPlaces)) {
        std::cout << "Read calibration from file \"" << found->shown << "\"." << std::endl;
        return;
    }
    std::cout << "Could not find calibration file for "
              << "Radio Drum." << std::endl;
}
