#pragma once

// Controller numbers the player sends to the synthesizer.
constexpr int kSustain = 64;
constexpr int kAllNotesOff = 123;

// Position reporting on the baton is switched by a bare message 160, 17, 127 (on) or 0 (off).
constexpr int kBatonReport = 160;
constexpr int kPositionReporting = 17;
constexpr int kReportingOn = 127;
constexpr int kReportingOff = 0;
