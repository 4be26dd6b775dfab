#pragma once

#include "shell/KeyRouting.h"
#include "shell/PortArguments.h"
#include "shell/ShellProgram.h"
#include "toolkit/MidiHistoryPort.h"
#include "toolkit/PortOptions.h"

// What rillando's port does unlike the defaults: a bad device number ends the program, active
// sensing never reaches the queue or the trace, and a refused input open is an error.
inline constexpr PortOptions kSynthPortOptions{true, true,
                                               "Error: could not open MIDI input device: "};

// The console of rillando, over its one port to the synthesizer, input and output. Its shell
// commands are ? M D I O S X Y, its loop key is Q; every other key goes to the program.
class SynthInterface {
  public:
    // The ports named on the command line (addSynthPortOptions) take the place of the dialogs
    // when there are any.
    SynthInterface(MidiHistoryPort& synthPort, ShellProgram& program, const PortArguments& named);
    SynthInterface(const SynthInterface&) = delete;
    SynthInterface& operator=(const SynthInterface&) = delete;

    // The key read of the main loop.
    int readShellKey();
    static void printCommandMenu();
    static void printMoreCommands();

    // Start-up, the first menu, startProgram, then the main loop until Q; stopProgram and a
    // closing empty line. Returns the exit status.
    int run();

  private:
    MidiHistoryPort& synthPort;
    ShellProgram& program;
    const PortArguments& named;
    KeyCommands commands;
};

// The options that name the synthesizer's two ports on the command line: --synth and --input.
void addSynthPortOptions(PortArguments& named);

// rillando's description box, for the D key.
void printDescription();
