/*
 * Turns the baton's MIDI messages into readings, histories and calibration values, and the
 * conductor's requests into commands. Received messages wait in the inherited queue until
 * pollInput takes them out and decodeMessage sorts them by status; stick values reach readings at
 * once but join the histories only when a three-part report is whole. Calibration travels both
 * ways in four-bit groups: an accepted file is sent to the baton, and a dump from the baton is
 * saved when its last group is decoded. Requests return before their answers are decoded, so the
 * caller must keep polling; isAlive waits and searches the queue itself.
 */
#include "conductor/baton/BatonLink.h"

#include <cstdlib>
#include <fstream>
#include <iostream>
#include <sstream>
#include <utility>

#include "toolkit/platform/FilePaths.h"
#include "toolkit/platform/MillisecondCounter.h"

namespace {

// Used both ways: data1 values 15 to 17 are commands when sent but trigger coordinates when
// received.
constexpr int kReportStatus = 0xA0;
constexpr int kCommandPrefixStatus = 0xAF;
constexpr int kCalibrationStatus = 0xA1;  // 0xA1 to 0xA4: bits 15-12 down to bits 3-0
constexpr int kBufStatus = 0xA5;          // 0xA5 to 0xA8, likewise
// A 16-bit value travels as one message per four-bit group, the status rising with the group: 0xA3
// is calibration group 2, bits 7-4.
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

// Adds one part to its assembly; true when that completes the report.
bool addPart(BatonLink::ReportAssembly& assembly, int part, std::uint8_t value, std::int32_t time) {
    // A first part drops whatever was collected before, so an unfinished report does not leak into
    // the next. In order the mask goes 1, 5, 21; without the second part it goes 1, 17 and nothing
    // completes.
    if (part == 0) {
        assembly.mask = 0;
        assembly.time = time;
    }
    assembly.parts[part] = value;
    // The cast keeps the sum to 8 bits: after a complete report, sixteen more third parts add 256
    // and bring the mask back to 21.
    assembly.mask = static_cast<std::uint8_t>(assembly.mask + kPartWeights[part]);
    return part == 2 && assembly.mask == kCompleteMask;
}

// Where the parts of one stick's report land, under the names the baton's reports have: the
// assembly, the reading each part sets at once, and the history each joins once the report is
// complete. A trigger's first part also raises the stick's pending flag and its time is kept.
struct StickReport {
    BatonLink::ReportAssembly BatonLink::*assembly;
    std::int16_t BatonReadings::*latest[3];
    RingBuffer<std::uint8_t> BatonLink::*histories[3];
    std::int16_t BatonReadings::*pending = nullptr;
    std::int32_t BatonReadings::*pendingTime = nullptr;
    RingBuffer<std::int32_t> BatonLink::*timeHistory = nullptr;
};

// Indexed by stick number less one. The last three members stay null, which tells decodeStickPart
// that a position report has no flag and keeps no time.
const StickReport kPositionReports[2] = {
    {&BatonLink::position1,
     {&BatonReadings::x1, &BatonReadings::y1, &BatonReadings::z1},
     {&BatonLink::x1History, &BatonLink::y1History, &BatonLink::z1History}},
    {&BatonLink::position2,
     {&BatonReadings::x2, &BatonReadings::y2, &BatonReadings::z2},
     {&BatonLink::x2History, &BatonLink::y2History, &BatonLink::z2History}}};

const StickReport kTriggerReports[2] = {
    {&BatonLink::trigger1,
     {&BatonReadings::trigger1Value, &BatonReadings::trigger1X, &BatonReadings::trigger1Y},
     {&BatonLink::trigger1ValueHistory, &BatonLink::trigger1XHistory, &BatonLink::trigger1YHistory},
     &BatonReadings::trigger1Pending,
     &BatonReadings::trigger1Time,
     &BatonLink::trigger1TimeHistory},
    {&BatonLink::trigger2,
     {&BatonReadings::trigger2Value, &BatonReadings::trigger2X, &BatonReadings::trigger2Y},
     {&BatonLink::trigger2ValueHistory, &BatonLink::trigger2XHistory, &BatonLink::trigger2YHistory},
     &BatonReadings::trigger2Pending,
     &BatonReadings::trigger2Time,
     &BatonLink::trigger2TimeHistory}};

// True when the part completed the report.
bool decodeStickPart(BatonLink& link, const StickReport& report, int part,
                     const TimedMessage& message) {
    const auto time = static_cast<std::int32_t>(message.time);
    if (part == 0 && report.pending != nullptr) {
        link.readings.*report.pending = 1;
        link.readings.*report.pendingTime = time;
    }
    link.readings.*report.latest[part] = message.data2;
    BatonLink::ReportAssembly& assembly = link.*report.assembly;
    if (!addPart(assembly, part, message.data2, time)) {
        return false;
    }
    // The parts, and a trigger's time, are inserted together, so the same index in a report's
    // histories belongs to the same report.
    for (int i = 0; i < 3; ++i) {
        (link.*report.histories[i]).insert(assembly.parts[i]);
    }
    if (report.timeHistory != nullptr) {
        (link.*report.timeHistory).insert(assembly.time);
    }
    return true;
}

// Group 0 is bits 15-12 of a 16-bit value, group 3 bits 3-0. A replacement wider than four
// bits is kept whole and spills into the groups above, as the baton's registers expect.
int groupShift(int group) {
    return 12 - 4 * group;
}

// Replacing group 1 of 0x1234 by 0xA keeps 0x1034 and gives 0x1A34. Spilling bits are OR-ed in, so
// they can set bits of the group above but not clear them.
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

}  // namespace

BatonLink::BatonLink() {
    setHistorySize(kDefaultHistorySize);
}

void BatonLink::bindConductor(ConductorOperation silence, ConductorOperation next) {
    silenceAll = std::move(silence);
    nextScore = std::move(next);
}

// Resizing also wipes what the histories held. A size below 1 ends the whole program.
void BatonLink::setHistorySize(int n) {
    if (n < 1) {
        std::cerr << "Error: state size too small: " << n << std::endl;
        std::exit(1);
    }
    // The time histories hold 32-bit values and cannot join this list; a new history must be added
    // here or below, or it gets no size from this method.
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
    // The link's own 160 commands are announced by this prefix, so the two sends must stay
    // together and in this order.
    send(kCommandPrefixStatus, 0, 0, 0);
    send(kReportStatus, data1, data2, 0);
}

int BatonLink::positionReportingOn() {
    return switchReporting(1);
}

int BatonLink::positionReportingOff() {
    return switchReporting(0);
}

// Returns the earlier state so that a caller can restore it, as isAlive does. The flag records
// what this link last sent, not an answer from the baton.
int BatonLink::switchReporting(int on) {
    const int previous = positionReporting;
    send(kCommandPrefixStatus, 0, 0, 0);
    sendBareReporting(*this, on == 1);
    positionReporting = on;
    return previous;
}

void BatonLink::sendBareReporting(MidiSender& batonOut, bool on) {
    batonOut.send(kReportStatus, kReportingCommand, on ? kReportingOnValue : 0, 0);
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
    // The alive query needs its answer waited for, so this path blocks for the length of the wait;
    // the result is dropped here.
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
    // Holds up the calling thread; an answer that reaches the queue later than this counts as not
    // alive.
    platform::sleepMilliseconds(kAliveWaitMs);
    const bool alive = aliveAnswerQueued();
    setPositionReporting(previous);
    return alive ? 1 : 0;
}

// The answer stays queued: the next pollInput decodes it like any other message.
bool BatonLink::aliveAnswerQueued() {
    // The whole queue is searched because reports received before the pause can stand ahead of the
    // answer.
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
    // The answers come later under statuses 0xA5 to 0xA8 and show in bufValue once pollInput has
    // decoded them.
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

// Other statuses are dropped silently; only an unknown kind within status 160 reaches
// reportUnrecognized.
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
    // The arithmetic below recovers stick and part from the kind: 12 gives (12 - 8) / 3 = 1 and 4
    // % 3 = 1, the y of stick 2; 18 gives 3 / 2 = 1 and 1 + 3 % 2 = 2, the trigger y of stick 2.
    const int kind = message.data1;
    if (kind == 1 || kind == 2) {
        decodeStickPart(*this, kTriggerReports[kind - 1], 0, message);
    } else if (kind == 3) {
        decodeSwitch(message);
    } else if (kind >= 4 && kind <= 7) {
        decodeDial(message);
    } else if (kind >= 8 && kind <= 13) {
        // Decoding must stay left of the &&, or positions would go undecoded while no callback is
        // bound.
        if (decodeStickPart(*this, kPositionReports[(kind - 8) / 3], (kind - 8) % 3, message) &&
            positionReported) {
            positionReported();
        }
    } else if (kind >= 15 && kind <= 18) {
        decodeStickPart(*this, kTriggerReports[(kind - 15) / 2], 1 + (kind - 15) % 2, message);
    } else if (kind != kActionCommand) {
        // Kind 14 is kept out of this branch: it answers an action and is no error, though there
        // is nothing to store.
        reportUnrecognized(message);
    }
}

void BatonLink::decodeDial(const TimedMessage& message) {
    const int dial = message.data1 - 4;
    readings.dials[dial] = message.data2;
    dialHistory[dial].insert(message.data2);
}

// Codes 2 and 4 only leave their time. The time is stored before the operation runs, so the
// operation can already read it.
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

// Each message replaces one group of the stored entry, so an entry is wholly new only after four
// of them. The dump counts as finished at group 3 of entry 21, which relies on that message coming
// last.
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
        // If no file name is set or the table breaks its rule, this only prints an error;
        // reporting, which startCalibrationWrite switched off, resumes either way.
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

// A 0 is accepted at any point as a fresh start of the count. A jump is one gap whatever its
// width: 5, 7, 8 adds a single gap, since 8 follows on from 7.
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
    // The stream keeps std::hex until told otherwise, so std::dec must follow for the parameters
    // and later output.
    std::cerr << "Baton command not recognized: 0x" << std::hex << int{message.status} << std::dec
              << ", param1 = " << int{message.data1} << ", param2 = " << int{message.data2}
              << std::endl;
}

// The readings hold copies, and isDown compares z with the set levels, so a change to entries 0 to
// 3 takes effect only after this call.
void BatonLink::publishLevels() {
    readings.hit1 = calibration.entries[0];
    readings.set1 = calibration.entries[1];
    readings.hit2 = calibration.entries[2];
    readings.set2 = calibration.entries[3];
}

// ---- calibration file ----

int BatonLink::readCalibrationFile(const std::string& path) {
    // Entries are read straight into calibration, so a rejected file may have changed some of
    // them, but nothing is published or sent. A result of 1 means the file was accepted;
    // sendCalibration may still refuse its table.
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
    // The text is finished in memory before the file on disk is touched.
    std::ostringstream text;
    calibration.write(text);
    const std::string path = platform::hostPath(*calibrationFileName);
    if (const platform::FileWrite written = platform::replaceFileContents(path, text.str());
        !written) {
        std::cerr << kNoFile << "\n" << path << ": " << written.problem << std::endl;
        return;
    }
    std::cout << "Wrote calibration data file: " << *calibrationFileName << std::endl;
}

// The table is checked before the first message, so a refused one sends nothing and a good one
// sends 22 * 4 = 88 messages. The value 0x1234 in entry 5 goes out as 0xA1, 5, 1, then 0xA2, 5, 2,
// then 0xA3, 5, 3, then 0xA4, 5, 4.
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

// Only starts the save: decodeCalibrationPart writes the file once polling has brought in the
// whole dump. The name may be set after the request because nothing is decoded before the next
// pollInput, and it stays set for later dumps.
int BatonLink::startCalibrationWrite(const std::string& name) {
    positionReportingOff();
    requestCalibrationDump();
    calibrationFileName = name;
    return 1;
}

// The result is -1 both for a bad index and for a register that no message has filled yet.
std::int32_t BatonLink::bufValue(int i) const {
    if (i < 0 || i >= kBufRegisters) {
        std::cerr << "Invalid array index for buf: " << i << std::endl;
        return -1;
    }
    return bufValid[i] ? bufValues[i] : -1;
}
