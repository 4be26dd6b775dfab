#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "conductor/lead/LeadGroup.h"
#include "shell/NetworkAddress.h"
#include "toolkit/MidiSender.h"
#include "toolkit/platform/MidiPlatform.h"

class CommandLine;
class JackTransportLead;
class LinkLead;
class MidiClockLead;
class PortArguments;

// What the command line asks to follow the conducted beat: --link, --link-follow, --clock
// DEVICE, --transport and --osc-send [HOST:]PORT, any of them together. Built before the baton's
// ports, so that the clock's device is taken before a dialog offers it; a program-wide object, so
// that every way out, an error's exit included, stops the clock.
class Leads {
  public:
    void addOptions(CommandLine& line);
    // Finds the clock's device once the line is read. False after one line on the error stream
    // when it names no device, several, or one that a port option gives a port.
    bool resolve(const CommandLine& line, const PortArguments& ports);
    // Joins, opens and connects what was asked for. False after one line on the error stream
    // saying what failed and what to do.
    bool start(const std::string& program);

    // What shows the performance (the view, OSC) hears it from now on beside the leads.
    void addListener(Lead& listener) { group.add(listener); }
    // Null when nothing was asked for: the player then tells no one.
    Lead* lead() { return group.empty() ? nullptr : &group; }
    // Tells the listeners what follows the beat when that changed: each pass calls it.
    void tellRig();
    // What the measure line shows of the leads: the Link session's peers with --link
    // ("Link: 1 peer"), else nothing.
    std::string status() const;
    // The Link session's beat length in milliseconds when the score follows it, else 0.
    double followedMsPerBeat() const;
    // Before the program ends: playback's leads stop, the clock's last byte is a Stop, and the
    // Link session is left.
    void finish();

  private:
    bool openClock(const std::string& program);
    bool openTransport(const std::string& program);
    bool joinLink(const std::string& program);
    bool openOsc(const std::string& program);
    void add(std::unique_ptr<Lead> lead);
    void leaveLink();

    bool linkAsked = false;
    bool followAsked = false;
    bool transportAsked = false;
    std::string clockText;
    int clockDevice = platform::kNoDevice;
    std::optional<NetworkAddress> oscTarget;
    // Declared before the clock, so that it is still open when the clock sends its Stop.
    MidiSender clockOut;
    LeadGroup group;
    std::vector<std::unique_ptr<Lead>> owned;
    MidiClockLead* clock = nullptr;
    LinkLead* link = nullptr;
    JackTransportLead* transport = nullptr;
    std::optional<Lead::Rig> rigTold;
};
