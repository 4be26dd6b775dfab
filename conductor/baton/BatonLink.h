#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "conductor/baton/BatonCalibration.h"
#include "conductor/baton/BatonReadings.h"
#include "toolkit/MidiInOut.h"
#include "toolkit/RingBuffer.h"
#include "toolkit/TimedMessage.h"

// The conductor's link to the Radio Baton: decodes the baton's reports into histories and
// readings, sends it commands, and keeps its calibration in calib.def.
class BatonLink : public MidiInOut {
  public:
    using ConductorOperation = std::function<void()>;
    static constexpr int kBufRegisters = 16;
    static constexpr int kSwitchCodes = 6;

    // The action codes the baton carries out itself and answers with 160, 14, code.
    // Codes 1 and 2 mean nothing to the instrument.
    enum Action {
        AliveQuery = 0,
        SetTriggerLevels = 3,
        CenterStick1 = 4,
        CenterStick2 = 5,
        IncreaseZSensitivity = 6,
        DecreaseZSensitivity = 7,
        IncreaseXYSensitivity = 8,
        DecreaseXYSensitivity = 9,
    };

    // A stick's position report (x, y, z) or trigger report (value, x, y) under construction:
    // its three parts arrive as three separate messages. The mask is 8 bits on purpose; its
    // wrap-around decides when a repeated third part completes the report again.
    struct ReportAssembly {
        std::uint8_t mask = 0;
        std::uint8_t parts[3] = {};
        std::int32_t time = 0;
    };

    BatonLink();

    // The score player's operations that the baton's switches trigger. Set once at start-up;
    // an operation left unbound is simply not called.
    void bindConductor(ConductorOperation silenceAll, ConductorOperation nextScore);
    // Called each time a position report of either stick is complete.
    void bindPositionReports(ConductorOperation reported) {
        positionReported = std::move(reported);
    }

    void setHistorySize(int n);

    // Position reporting switched on the baton by 160, 17, 127 (on) or 160, 17, 0 (off) alone:
    // without the prefix message of the link's own reporting operations, and without changing
    // what any link believes about reporting.
    static void sendBareReporting(MidiSender& batonOut, bool on);

    int positionReportingOn();
    int positionReportingOff();
    void setPositionReporting(int on);
    void togglePositionReporting();
    int isPositionReporting() const { return positionReporting; }
    void toggleErrorPrint() { errorPrint = errorPrint == 0 ? 1 : 0; }
    int isErrorPrint() const { return errorPrint; }

    void sendAction(int code);
    void setTriggerLevels() { sendAction(SetTriggerLevels); }
    void centerStick1() { sendAction(CenterStick1); }
    void centerStick2() { sendAction(CenterStick2); }
    void increaseZSensitivity() { sendAction(IncreaseZSensitivity); }
    void decreaseZSensitivity() { sendAction(DecreaseZSensitivity); }
    void increaseXYSensitivity() { sendAction(IncreaseXYSensitivity); }
    void decreaseXYSensitivity() { sendAction(DecreaseXYSensitivity); }
    int isAlive();
    void requestCalibrationDump();
    void requestBufValues();

    void pollInput();
    void decodeMessage(const TimedMessage& message);

    int readCalibrationFile(const std::string& path);
    void writeCalibrationFile();
    void sendCalibration();
    int startCalibrationWrite(const std::string& name);

    std::int32_t bufValue(int i) const;

    // Receiving state, filled by the decoder and read by the displays and the calibration file.
    RingBuffer<std::uint8_t> x1History, y1History, z1History;
    RingBuffer<std::uint8_t> x2History, y2History, z2History;
    RingBuffer<std::uint8_t> dialHistory[4];
    RingBuffer<std::int32_t> trigger1TimeHistory;
    RingBuffer<std::uint8_t> trigger1XHistory, trigger1YHistory, trigger1ValueHistory;
    RingBuffer<std::int32_t> trigger2TimeHistory;
    RingBuffer<std::uint8_t> trigger2XHistory, trigger2YHistory, trigger2ValueHistory;
    BatonCalibration calibration;
    int calibrationReceived = 0;
    std::int16_t bufValues[kBufRegisters] = {};
    bool bufValid[kBufRegisters] = {};
    ReportAssembly trigger1, trigger2;
    ReportAssembly position1, position2;
    std::int32_t switchTimes[kSwitchCodes] = {};
    BatonReadings readings;
    std::int32_t lastSequence = 0;
    std::int32_t sequenceGaps = 0;
    std::int32_t sequenceCount = 0;

  private:
    void sendCommand(int data1, int data2);
    int switchReporting(int on);
    bool aliveAnswerQueued();

    void decodeReport(const TimedMessage& message);
    void decodeDial(const TimedMessage& message);
    void decodeSwitch(const TimedMessage& message);
    void decodeCalibrationPart(const TimedMessage& message);
    void decodeBufPart(const TimedMessage& message);
    void decodeSequence(const TimedMessage& message);
    void reportUnrecognized(const TimedMessage& message) const;
    void publishLevels();

    int positionReporting = 0;
    int errorPrint = 0;
    std::optional<std::string> calibrationFileName;
    ConductorOperation silenceAll;
    ConductorOperation nextScore;
    ConductorOperation positionReported;
};
