/*
 * Draws two live status lines from what the link has already decoded. Each starts with a carriage
 * return and pads its numbers to four columns, so that a shorter value wipes out a longer one.
 * Nothing here polls the input: the caller has to run the link's pollInput between redraws, or the
 * values stand still.
 */
#include "conductor/baton/BatonDisplays.h"

#include <iomanip>
#include <iostream>

#include "conductor/baton/BatonLink.h"

namespace {

// The registers are shown in groups: 0-4, 5, 6-10, 11-13, 14-15.
const char* bufSeparatorAfter(int reg) {
    switch (reg) {
        case 4:
        case 5:
        case 10:
        case 13:
            return ":";
        case 15:
            return "";
        default:
            return " ";
    }
}

void printField(int value) {
    std::cout << std::setw(4) << value;
}

// The histories take a report only once all three parts are in, so x, y and z here belong to the
// same report.
void printStick(const char* label, RingBuffer<std::uint8_t>& x, RingBuffer<std::uint8_t>& y,
                RingBuffer<std::uint8_t>& z) {
    std::cout << label;
    printField(x.element(0));
    std::cout << ",";
    printField(y.element(0));
    std::cout << ",";
    printField(z.element(0));
    std::cout << ".   ";
}

}  // namespace

void printBufDisplay(BatonLink& link) {
    std::cout << "\r";
    for (int reg = 0; reg < BatonLink::kBufRegisters; ++reg) {
        const std::int32_t value = link.bufValue(reg);
        // bufValue gives -1 for a register that has not arrived yet.
        if (value == -1) {
            std::cout << "XXXX";
        } else {
            printField(value);
        }
        std::cout << bufSeparatorAfter(reg);
    }
    std::cout << std::flush;
    link.requestBufValues();
}

void printPositionDisplay(BatonLink& link) {
    std::cout << "\r";
    printStick("Stick1: ", link.x1History, link.y1History, link.z1History);
    printStick("Stick2: ", link.x2History, link.y2History, link.z2History);
    std::cout << "Dials: ";
    for (int dial = 0; dial < 4; ++dial) {
        std::cout << (dial == 0 ? "" : ",");
        printField(link.dialHistory[dial].element(0));
    }
    std::cout << " " << std::flush;
}
