/*
 * Plays the instrument's end of the cable. receive sorts incoming messages into commands, which
 * answerCommand carries out, and calibration parts, which are stored; tick sends what has become
 * due with time. Strikes, dials and switches go out at once as reports of a kind and a value, and
 * everything sent passes through send to the sink. Moving a stick just changes its stored place,
 * which goes out with the next position reports or the next strike at rest.
 */
#include "tools/batonsim/SimulatedBaton.h"

#include <algorithm>
#include <iterator>

namespace {

constexpr std::uint8_t kReport = 0xA0;
constexpr std::uint8_t kCalibrationGroup = 0xA1;  // 0xA1 to 0xA4, bits 15-12 down to 3-0
constexpr std::uint8_t kBufGroup = 0xA5;          // 0xA5 to 0xA8, likewise
constexpr int kGroups = 4;

constexpr int kActionCommand = 14;
constexpr int kBufRequest = 15;
constexpr int kCalibrationDump = 16;
constexpr int kReporting = 17;

// Levels, centres, range, rest point, an even table and the check entry: what a freshly
// set-up instrument might hold.
constexpr std::int16_t kFactoryCalibration[SimulatedBaton::kCalibrationEntries] = {
    40, 60, 40, 60, 64, 64, 64, 64, 100, 20, 0, 12, 25, 38, 51, 64, 76, 89, 102, 115, 127, 1};

// Cuts a 16-bit value into four parts of four bits, the highest first, so that each fits a MIDI
// data byte: 100, or 0x0064, gives 0, 0, 6, 4. The unsigned cast keeps the sign out of the shift,
// so -1 gives 15 four times.
int groupOf(int value, int group) {
    return (static_cast<std::uint16_t>(value) >> (12 - 4 * group)) & 0xF;
}

// A data byte of 128 or more would be taken for a status byte, so values outside the range are
// held at its nearer end: 200 becomes 127.
std::uint8_t dataByte(int value) {
    return static_cast<std::uint8_t>(std::clamp(value, 0, 127));
}

}  // namespace

// Neither timer runs yet: reports waits for the computer to turn reporting on, and beats for
// beatSteadily.
SimulatedBaton::SimulatedBaton(platform::MidiOutputSink& out, int reportIntervalMs)
    : out(out), reports(reportIntervalMs) {
    std::copy(std::begin(kFactoryCalibration), std::end(kFactoryCalibration), calibration);
    for (int reg = 0; reg < kBufRegisters; ++reg) {
        bufRegisters[reg] = static_cast<std::int16_t>(500 + 10 * reg);
    }
}

void SimulatedBaton::receive(const platform::ShortMessage& message) {
    // The whole status byte is compared, because here its low four bits tell kinds of message
    // apart and are not masked off as a channel.
    if (message.status == kReport) {
        answerCommand(message.data1, message.data2);
    } else if (message.status >= kCalibrationGroup &&
               message.status < kCalibrationGroup + kGroups) {
        storeCalibrationPart(message);
    }
}

void SimulatedBaton::answerCommand(int command, int value) {
    switch (command) {
        case kActionCommand:
            report(kActionCommand, value);
            break;
        case kBufRequest:
            sendBufRegister(value);
            break;
        case kCalibrationDump:
            sendCalibration();
            break;
        case kReporting:
            if (value == 0) {
                reports.stop();
            } else {
                // receive is given no time, so the last tick's stands in for now. That makes the
                // first report due at the next tick.
                reports.start(lastTickMs);
            }
            break;
        default:
            break;
    }
}

void SimulatedBaton::sendCalibration() {
    for (int entry = 0; entry < kCalibrationEntries; ++entry) {
        for (int group = 0; group < kGroups; ++group) {
            send({static_cast<std::uint8_t>(kCalibrationGroup + group),
                  static_cast<std::uint8_t>(entry),
                  static_cast<std::uint8_t>(groupOf(calibration[entry], group))});
        }
    }
}

void SimulatedBaton::sendBufRegister(int reg) {
    // A data byte can ask for registers up to 127; a request past the last one gets no answer.
    if (reg >= kBufRegisters) {
        return;
    }
    for (int group = 0; group < kGroups; ++group) {
        send({static_cast<std::uint8_t>(kBufGroup + group), static_cast<std::uint8_t>(reg),
              static_cast<std::uint8_t>(groupOf(bufRegisters[reg], group))});
    }
}

// The computer uploads a calibration group by group; the instrument keeps it.
void SimulatedBaton::storeCalibrationPart(const platform::ShortMessage& message) {
    if (message.data1 >= kCalibrationEntries) {
        return;
    }
    // Status 0xA2 is group 1, so the shift is 12 - 4 = 8 and bits 11-8 are replaced: 0x0064 with
    // data 5 becomes 0x0564. Until all four parts have come, an entry mixes old and new bits.
    const int shift = 12 - 4 * (message.status - kCalibrationGroup);
    const int kept = static_cast<std::uint16_t>(calibration[message.data1]) & ~(0xF << shift);
    calibration[message.data1] = static_cast<std::int16_t>(kept | (message.data2 & 0xF) << shift);
}

void SimulatedBaton::beatSteadily(int intervalMs, int value, std::int64_t nowMs) {
    // This replaces any beat already running. The first strike comes one interval after nowMs, at
    // 1500 for 500 ms from 1000. An interval of 0 leaves the timer stopped.
    beats = Periodic(intervalMs);
    beats.start(nowMs + intervalMs);
    beatValue = value;
}

void SimulatedBaton::tick(std::int64_t nowMs) {
    lastTickMs = nowMs;
    if (reports.due(nowMs)) {
        sendPositions();
    }
    if (beats.due(nowMs)) {
        strikeAtRest(1, beatValue);
    }
}

int SimulatedBaton::msUntilDue(std::int64_t nowMs, int maxWaitMs) const {
    // A stopped timer answers maxWaitMs and a running one at most that, so the smaller of the two
    // fits an int.
    return static_cast<int>(
        std::min(reports.msUntilDue(nowMs, maxWaitMs), beats.msUntilDue(nowMs, maxWaitMs)));
}

void SimulatedBaton::sendPositions() {
    for (int stick = 0; stick < 2; ++stick) {
        // Kinds 8 to 10 carry x, y and z of stick 1, and 11 to 13 those of stick 2.
        const int first = stick == 0 ? 8 : 11;
        report(first, sticks[stick].x);
        report(first + 1, sticks[stick].y);
        report(first + 2, sticks[stick].z);
    }
}

// The value goes first, then the place of the strike: kinds 1, 15 and 16 for stick 1, and 2, 17
// and 18 for any other number. The stick's stored place does not change.
void SimulatedBaton::strike(int stick, int value, int x, int y) {
    const bool one = stick == 1;
    report(one ? 1 : 2, value);
    report(one ? 15 : 17, x);
    report(one ? 16 : 18, y);
}

void SimulatedBaton::strikeAtRest(int stick, int value) {
    const Stick& at = sticks[stick == 1 ? 0 : 1];
    strike(stick, value, at.x, at.y);
}

void SimulatedBaton::turnDial(int dial, int value) {
    // Dials 1 to 4 report as kinds 4 to 7, just above the switches' kind 3.
    report(3 + dial, value);
}

void SimulatedBaton::pressSwitch(int code) {
    report(3, code);
}

void SimulatedBaton::moveStick(int stick, int x, int y, int z) {
    sticks[stick == 1 ? 0 : 1] = Stick{x, y, z};
}

void SimulatedBaton::moveStickAxis(int stick, int axis, int value) {
    Stick& at = sticks[stick == 1 ? 0 : 1];
    (axis == 0 ? at.x : axis == 1 ? at.y : at.z) = value;
}

void SimulatedBaton::setBufRegister(int reg, int value) {
    // reg indexes the array directly, so it must lie from 0 to 15.
    bufRegisters[reg] = static_cast<std::int16_t>(value);
}

void SimulatedBaton::report(int kind, int value) {
    send({kReport, static_cast<std::uint8_t>(kind), dataByte(value)});
}

void SimulatedBaton::send(const platform::ShortMessage& message) {
    const std::uint8_t bytes[3] = {message.status, message.data1, message.data2};
    out.write(bytes, static_cast<std::size_t>(message.byteCount()));
}
