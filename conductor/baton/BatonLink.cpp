#include "conductor/baton/BatonLink.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <utility>

#include "toolkit/platform/FilePaths.h"
#include "toolkit/platform/MillisecondCounter.h"

namespace {

constexpr int kReportStatus = 0xA0;
constexpr int kCommandPrefixStatus = 0xAF;
constexpr int kCalibrationStatus = 0xA1;  // 0xA1 to 0xA4: bits 15-12 down to bits 3-0
constexpr int kBufStatus = 0xA5;          // 0xA5 to 0xA8, likewise
constexpr int kGroups = 4;

// Baton commands, the data1 of a 160 message.
constexpr int kActionCommand = 14;
constexpr int kBufRequest = 15;
constexpr int kCalibrationDumpRequest = 16;
constexpr int kReportingCommand = 17;
constexpr int kReportingOnValue = 127;

constexpr int kAliveWaitMs = 20;
constexpr int kDefaultHistorySize = 100;

// Each of the three parts of a report adds its weight; a report is complete when the third
// part brings the sum to exactly 21, which only one first, one second and one third part do.
constexpr std::uint8_t kPartWeights[3] = {1, 4, 16};
constexpr std::uint8_t kCompleteMask = 21;

bool addPart(std::uint8_t& mask, int part) {
    if (part == 0) {
        mask = 0;
    }
    mask = static_cast<std::uint8_t>(mask + kPartWeights[part]);
    return part == 2 && mask == kCompleteMask;
}

// Group 0 is bits 15-12 of a 16-bit value, group 3 bits 3-0. A replacement wider than four
// bits is kept whole and spills into the groups above, as the baton's registers expect.
int groupShift(int group) {
    return 12 - 4 * group;
}

std::int16_t replaceGroup(std::int16_t value, int group, int bits) {
    const int shift = groupShift(group);
    const int kept = static_cast<std::uint16_t>(value) & ~(0xF << shift);
    return static_cast<std::int16_t>((kept | (bits << shift)) & 0xFFFF);
}

template <typename T>
void resizeHistory(RingBuffer<T>& history, int n) {
    history.setSize(n);
    for (int i = 0; i < n; ++i) {
        history.element(i) = 0;
    }
}

// Written beside the target and renamed over it, so a failed write never replaces a good file.
bool replaceFile(const std::string& target, const BatonCalibration& calibration) {
    const std::string temporary = target + ".new";
    std::ofstream out(temporary, std::ios::trunc);
    if (!out) {
        return false;
    }
    calibration.write(out);
    out.close();
    if (out.fail() || std::rename(temporary.c_str(), target.c_str()) != 0) {
        std::remove(temporary.c_str());
        return false;
    }
    return true;
}

}  // namespace

BatonLink::BatonLink() {
    setHistorySize(kDefaultHistorySize);
}

void BatonLink::bindConductor(ConductorOperation silence, ConductorOperation next) {
    silenceAll = std::move(silence);
    nextScore = std::move(next);
}

void BatonLink::setHistorySize(int n) {
    if (n < 1) {
        std::cerr << "Error: state size too small: " << n << std::endl;
        std::exit(1);
    }
    for (auto* history :
         {&x1History, &y1History, &z1History, &x2History, &y2History, &z2History, &dialHistory[0],
          &dialHistory[1], &dialHistory[2], &dialHistory[3], &trigger1XHistory, &trigger1YHistory,
          &trigger1ValueHistory, &trigger2XHistory, &trigger2YHistory, &trigger2ValueHistory}) {
        resizeHistory(*history, n);
    }
    resizeHistory(trigger1TimeHistory, n);
    resizeHistory(trigger2TimeHistory, n);
}

// ---- commands ----

void BatonLink::sendCommand(int data1, int data2) {
    send(kCommandPrefixStatus, 0, 0, 0);
    send(kReportStatus, data1, data2, 0);
}

int BatonLink::positionReportingOn() {
    return switchReporting(1);
}

int BatonLink::positionReportingOff() {
    return switchReporting(0);
}

int BatonLink::switchReporting(int on) {
    const int previous = positionReporting;
    sendCommand(kReportingCommand, on == 1 ? kReportingOnValue : 0);
    positionReporting = on;
    return previous;
}

void BatonLink::setPositionReporting(int on) {
    if (on != 0) {
        positionReportingOn();
    } else {
        positionReportingOff();
    }
}

void BatonLink::togglePositionReporting() {
    setPositionReporting(positionReporting == 1 ? 0 : 1);
}

void BatonLink::sendAction(int code) {
    if (code == AliveQuery) {
        isAlive();
    } else {
        sendCommand(kActionCommand, code);
    }
}

int BatonLink::isAlive() {
    // Position reports would bury the answer, so reporting pauses for the test.
    const int previous = positionReportingOff();
    sendCommand(kActionCommand, AliveQuery);
    platform::sleepMilliseconds(kAliveWaitMs);
    const bool alive = aliveAnswerQueued();
    setPositionReporting(previous);
    return alive ? 1 : 0;
}

// The answer stays queued: the next pollInput decodes it like any other message.
bool BatonLink::aliveAnswerQueued() {
    for (int k = 0; k < getCount(); ++k) {
        const TimedMessage message = peek(k);
        if (message.status == kReportStatus && message.data1 == kActionCommand &&
            message.data2 == AliveQuery) {
            return true;
        }
    }
    return false;
}

void BatonLink::requestCalibrationDump() {
    sendCommand(kCalibrationDumpRequest, 0);
}

void BatonLink::requestBufValues() {
    for (int i = 0; i < kBufRegisters; ++i) {
        sendCommand(kBufRequest, i);
    }
}

// ---- decoder ----

void BatonLink::pollInput() {
    while (getCount() > 0) {
        decodeMessage(extract());
    }
}

void BatonLink::decodeMessage(const TimedMessage& message) {
    const int status = message.status;
    if (status == kReportStatus) {
        decodeReport(message);
    } else if (status >= kCalibrationStatus && status < kCalibrationStatus + kGroups) {
        decodeCalibrationPart(message);
    } else if (status >= kBufStatus && status < kBufStatus + kGroups) {
        decodeBufPart(message);
    } else if (status == 0xAA || status == 0xAB) {
        decodeSequence(message);
    }
}

void BatonLink::decodeReport(const TimedMessage& message) {
    const int kind = message.data1;
    if (kind == 1 || kind == 2) {
        decodeTrigger(kind, 0, message);
    } else if (kind == 3) {
        decodeSwitch(message);
    } else if (kind >= 4 && kind <= 7) {
        decodeDial(message);
    } else if (kind >= 8 && kind <= 13) {
        decodePosition(kind <= 10 ? 1 : 2, (kind - 8) % 3, message);
    } else if (kind >= 15 && kind <= 18) {
        decodeTrigger(kind <= 16 ? 1 : 2, 1 + (kind - 15) % 2, message);
    } else if (kind != kActionCommand) {
        reportUnrecognized(message);
    }
}

void BatonLink::decodePosition(int stick, int part, const TimedMessage& message) {
    const bool first = stick == 1;
    PositionAssembly& assembly = first ? position1 : position2;
    std::uint8_t* const parts[3] = {&assembly.x, &assembly.y, &assembly.z};
    std::int16_t* const latest[3] = {first ? &readings.x1 : &readings.x2,
                                     first ? &readings.y1 : &readings.y2,
                                     first ? &readings.z1 : &readings.z2};
    if (part == 0) {
        assembly.time = static_cast<std::int32_t>(message.time);
    }
    *parts[part] = message.data2;
    *latest[part] = message.data2;
    if (addPart(assembly.mask, part)) {
        (first ? x1History : x2History).insert(assembly.x);
        (first ? y1History : y2History).insert(assembly.y);
        (first ? z1History : z2History).insert(assembly.z);
    }
}

void BatonLink::decodeTrigger(int stick, int part, const TimedMessage& message) {
    const bool first = stick == 1;
    TriggerAssembly& assembly = first ? trigger1 : trigger2;
    std::uint8_t* const parts[3] = {&assembly.value, &assembly.x, &assembly.y};
    std::int16_t* const latest[3] = {first ? &readings.trigger1Value : &readings.trigger2Value,
                                     first ? &readings.trigger1X : &readings.trigger2X,
                                     first ? &readings.trigger1Y : &readings.trigger2Y};
    if (part == 0) {
        const auto time = static_cast<std::int32_t>(message.time);
        (first ? readings.trigger1Pending : readings.trigger2Pending) = 1;
        (first ? readings.trigger1Time : readings.trigger2Time) = time;
        assembly.time = time;
    }
    *parts[part] = message.data2;
    *latest[part] = message.data2;
    if (addPart(assembly.mask, part)) {
        (first ? trigger1TimeHistory : trigger2TimeHistory).insert(assembly.time);
        (first ? trigger1ValueHistory : trigger2ValueHistory).insert(assembly.value);
        (first ? trigger1XHistory : trigger2XHistory).insert(assembly.x);
        (first ? trigger1YHistory : trigger2YHistory).insert(assembly.y);
    }
}

void BatonLink::decodeDial(const TimedMessage& message) {
    const int dial = message.data1 - 4;
    readings.dials[dial] = message.data2;
    dialHistory[dial].insert(message.data2);
}

void BatonLink::decodeSwitch(const TimedMessage& message) {
    const int code = message.data2;
    if (code >= kSwitchCodes) {
        return;
    }
    switchTimes[code] = static_cast<std::int32_t>(message.time);
    if ((code == 0 || code == 3) && silenceAll) {
        silenceAll();
    } else if ((code == 1 || code == 5) && nextScore) {
        nextScore();
    }
}

void BatonLink::decodeCalibrationPart(const TimedMessage& message) {
    const int entry = message.data1;
    if (entry >= BatonCalibration::kEntries) {
        return;
    }
    const int group = message.status - kCalibrationStatus;
    calibration.entries[entry] =
        replaceGroup(calibration.entries[entry], group, message.data2 & 0x0F);
    if (group == kGroups - 1 && entry == BatonCalibration::kCheckEntry) {
        calibrationReceived = 1;
        writeCalibrationFile();
        positionReportingOn();
        publishLevels();
    }
}

// Register groups take seven bits, so a data byte of 16 or more reaches into the next group.
void BatonLink::decodeBufPart(const TimedMessage& message) {
    const int reg = message.data1;
    if (reg >= kBufRegisters) {
        return;
    }
    bufValid[reg] = true;
    bufValues[reg] =
        replaceGroup(bufValues[reg], message.status - kBufStatus, message.data2 & 0x7F);
}

void BatonLink::decodeSequence(const TimedMessage& message) {
    const int sequence = message.data2;
    if (sequence != 0 && sequence != lastSequence + 1) {
        ++sequenceGaps;
    }
    lastSequence = sequence;
    ++sequenceCount;
}

void BatonLink::reportUnrecognized(const TimedMessage& message) const {
    if (errorPrint == 0) {
        return;
    }
    std::cerr << "Baton command not recognized: 0x" << std::hex << int{message.status} << std::dec
              << ", param1 = " << int{message.data1} << ", param2 = " << int{message.data2}
              << std::endl;
}

void BatonLink::publishLevels() {
    readings.hit1 = calibration.entries[0];
    readings.set1 = calibration.entries[1];
    readings.hit2 = calibration.entries[2];
    readings.set2 = calibration.entries[3];
}

// ---- calibration file ----

int BatonLink::readCalibrationFile(const std::string& path) {
    std::ifstream in(platform::hostPath(path));
    if (!in) {
        return 0;
    }
    const bool accepted = calibration.read(in);
    in.close();
    if (!accepted) {
        return 0;
    }
    publishLevels();
    sendCalibration();
    return 1;
}

void BatonLink::writeCalibrationFile() {
    static const char* const kNoFile = "Cannot write calib file--no file pointer";
    if (!calibrationFileName) {
        std::cerr << kNoFile << std::endl;
        return;
    }
    if (!calibration.followsTableRule()) {
        std::cerr << "Cannot write calib file--bad file" << std::endl;
        return;
    }
    if (!replaceFile(platform::hostPath(*calibrationFileName), calibration)) {
        std::cerr << kNoFile << std::endl;
        return;
    }
    std::cout << "Wrote calibration data file: " << *calibrationFileName << std::endl;
}

void BatonLink::sendCalibration() {
    if (!calibration.followsTableRule()) {
        std::cout << "bad calib file--cannot send to baton\n" << std::flush;
        return;
    }
    for (int entry = 0; entry < BatonCalibration::kEntries; ++entry) {
        const int value = static_cast<std::uint16_t>(calibration.entries[entry]);
        for (int group = 0; group < kGroups; ++group) {
            send(kCalibrationStatus + group, entry, (value >> groupShift(group)) & 0xF, 0);
        }
    }
}

int BatonLink::startCalibrationWrite(const std::string& name) {
    positionReportingOff();
    requestCalibrationDump();
    calibrationFileName = name;
    return 1;
}

std::int32_t BatonLink::bufValue(int i) const {
    if (i < 0 || i >= kBufRegisters) {
        std::cerr << "Invalid array index for buf: " << i << std::endl;
        return -1;
    }
    return bufValid[i] ? bufValues[i] : -1;
}
