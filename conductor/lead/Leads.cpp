/*
 * Turns the command line's options into leads that are told of the beat as one group. addOptions()
 * only records what was asked, resolve() settles the clock's device once the line is read, start()
 * opens what was asked for and finish() ends it, in that order. With KOVEX_LEAD_CLOCK_ONLY
 * defined, the MIDI clock is the only lead that can be opened: the other options still parse, but
 * make start() fail with a message.
 */
#include "conductor/lead/Leads.h"

#include <algorithm>
#include <iostream>

#ifndef KOVEX_LEAD_CLOCK_ONLY
#include "conductor/lead/JackTransportLead.h"
#include "conductor/lead/LinkLead.h"
#include "conductor/lead/OscLead.h"
#endif

#include "conductor/lead/MidiClockLead.h"
#include "shell/CommandLine.h"
#include "shell/DeviceOptions.h"
#include "shell/PortArguments.h"
#include "toolkit/platform/MidiPlatform.h"

// The handlers hold this object, and the one for --osc-send holds line too, by reference, so both
// must stay in place until parsing is over.
void Leads::addOptions(CommandLine& line) {
    line.flag("--link", "lead an Ableton Link session on the local network with the beat",
              [this] { linkAsked = true; });
    line.flag("--link-follow",
              "as --link, and in no-baton and clock mode play at the session's tempo", [this] {
                  // Sets both flags because start() looks at linkAsked alone; followAsked only
                  // changes how the Link lead is built.
                  linkAsked = true;
                  followAsked = true;
              });
    line.value("--clock", "DEVICE",
               "send MIDI clock at the tempo led to an output (number or name)",
               [this](const std::string& value) {
                   // Kept as text: whether it names a usable device can be told only in resolve(),
                   // when the port options are known too.
                   clockText = value;
                   return true;
               });
    line.flag("--transport", "lead the JACK transport as its timebase master",
              [this] { transportAsked = true; });
    line.value("--osc-send", "[HOST:]PORT",
               "send the performance as OSC messages there (HOST 127.0.0.1 if not given)",
               [this, &line](const std::string& value) {
                   std::string error;
                   oscTarget = NetworkAddress::parse(value, "127.0.0.1", error);
                   if (!oscTarget) {
                       line.usageError("--osc-send: " + error);
                   }
                   return oscTarget.has_value();
               });
}

bool Leads::resolve(const CommandLine& line, const PortArguments& ports) {
    // Without --clock, clockDevice stays kNoDevice, which start() takes as no clock wanted.
    if (clockText.empty()) {
        return true;
    }
    const std::optional<int> device =
        resolveDevice(line.programName(), "--clock", clockText, false);
    if (!device) {
        return false;
    }
    // The mapper is device 0.
    const std::string taken = ports.optionTaking(*device);
    if (!taken.empty()) {
        // A negative device number is raised to 0 for its name in this message only; the check
        // above used the number as resolved.
        line.usageError("--clock and " + taken + " name one device, " +
                        deviceName(std::max(*device, 0), false) +
                        "; give the clock a device of its own");
        return false;
    }
    clockDevice = *device;
    return true;
}

// The first failure ends the start. Leads opened before it stay in the group, so finish() still
// reaches them. The order here is also the order in which the leads are told of each beat.
bool Leads::start(const std::string& program) {
    if (clockDevice != platform::kNoDevice && !openClock(program)) {
        return false;
    }
    if (transportAsked && !openTransport(program)) {
        return false;
    }
    if (oscTarget && !openOsc(program)) {
        return false;
    }
    return !linkAsked || joinLink(program);
}

void Leads::add(std::unique_ptr<Lead> lead) {
    // The group gets its pointer before the move empties lead. The object itself stays where it
    // is, so that pointer holds for as long as owned keeps the lead.
    group.add(*lead);
    owned.push_back(std::move(lead));
}

bool Leads::openClock(const std::string& program) {
    if (clockOut.open(clockDevice) != 0) {
        std::cerr << program << ": --clock: " << deviceName(clockDevice, false)
                  << " cannot be opened; is another program using it?" << std::endl;
        return false;
    }
    auto lead = std::make_unique<MidiClockLead>(clockOut);
    // The typed pointer is kept because finish() calls the clock's own finish(), which Lead does
    // not have.
    clock = lead.get();
    add(std::move(lead));
    return true;
}

#ifdef KOVEX_LEAD_CLOCK_ONLY

bool Leads::openTransport(const std::string& program) {
    std::cerr << program << ": --transport: this build has no JACK; use the Linux one" << std::endl;
    return false;
}

bool Leads::joinLink(const std::string& program) {
    std::cerr << program << ": --link: this build has no Ableton Link; use the Linux one"
              << std::endl;
    return false;
}

bool Leads::openOsc(const std::string& program) {
    std::cerr << program << ": --osc-send: this build has no OSC; use the Linux one" << std::endl;
    return false;
}

// 0 means there is no session tempo to follow, as in the full build without --link-follow.
double Leads::followedMsPerBeat() const {
    return 0.0;
}

void Leads::tellRig() {}

std::string Leads::status() const {
    return "";
}

void Leads::leaveLink() {}

#else

bool Leads::openTransport(const std::string& program) {
    std::string error;
    std::unique_ptr<JackTransportLead> lead = JackTransportLead::open(error);
    if (!lead) {
        std::cerr << program << ": --transport: " << error << std::endl;
        return false;
    }
    transport = lead.get();
    add(std::move(lead));
    return true;
}

bool Leads::openOsc(const std::string& program) {
    std::string error;
    std::unique_ptr<OscLead> lead = OscLead::open(oscTarget->host, oscTarget->port, error);
    if (!lead) {
        std::cerr << program << ": --osc-send: " << error << "; give the receiver's [HOST:]PORT"
                  << std::endl;
        return false;
    }
    add(std::move(lead));
    return true;
}

bool Leads::joinLink(const std::string& program) {
    // Only a warning: the lead is made all the same and the start goes on.
    if (!LinkLead::networkUp()) {
        std::cerr << program
                  << ": --link: no network is up, so no Link peer can join; bring one up, and "
                     "Link finds it while the program runs"
                  << std::endl;
    }
    auto lead = std::make_unique<LinkLead>(followAsked);
    link = lead.get();
    add(std::move(lead));
    return true;
}

double Leads::followedMsPerBeat() const {
    // The Link lead itself answers 0 unless it was built to follow, so plain --link gives 0 here
    // too.
    return link != nullptr ? link->sessionMsPerBeat() : 0.0;
}

std::string Leads::status() const {
    if (link == nullptr) {
        return "";
    }
    const int peers = link->peers();
    return "Link: " + std::to_string(peers) + (peers == 1 ? " peer" : " peers");
}

// Link's peers and tempo change on its own threads, so they are asked for at each pass.
void Leads::tellRig() {
    if (group.empty()) {
        return;
    }
    Lead::Rig rig;
    rig.link = link != nullptr;
    rig.linkPeers = link != nullptr ? link->peers() : 0;
    rig.linkBpm = link != nullptr ? link->sessionBpm() : 0;
    rig.clock = clock != nullptr;
    rig.transport = transport != nullptr;
    // An empty rigTold makes the first pass tell the rig whatever it holds. After that only a
    // difference is told, so a listener added later hears nothing of the rig until something in it
    // changes.
    if (!rigTold || *rigTold != rig) {
        rigTold = rig;
        group.rig(rig);
    }
}

void Leads::leaveLink() {
    if (link != nullptr) {
        // The lead stays in the group with its session gone; its peer count and tempo then read 0.
        link->leave();
    }
}

#endif

void Leads::finish() {
    if (!group.empty()) {
        // Must come before leaveLink(): the Link lead commits its stop to the session, which
        // leaving destroys.
        group.stopped();
    }
    if (clock) {
        clock->finish();
    }
    leaveLink();
}
