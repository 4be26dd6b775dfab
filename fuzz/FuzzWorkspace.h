#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "tests/support/TestSupport.h"

// The surroundings a fuzz target runs its reader in: a fresh folder that is the working and
// data directory, stream devices only, and outputs that swallow what they are sent.
class FuzzWorkspace {
  public:
    // inputs: how many input devices to list, each a regular file in the folder.
    FuzzWorkspace(int inputs, int outputs);
    ~FuzzWorkspace();
    FuzzWorkspace(const FuzzWorkspace&) = delete;
    FuzzWorkspace& operator=(const FuzzWorkspace&) = delete;

    // Replaces the named file in the folder with the bytes.
    void writeFile(const std::string& name, const std::uint8_t* data, std::size_t size) const;
    std::string file(const std::string& name) const { return dir.file(name); }

  private:
    testsupport::TempDir dir;
    testsupport::ScopedEnv api{"KOVEX_MIDI_API", "none"};
    testsupport::ScopedEnv dataDir;
    testsupport::ScopedEnv midiIn;
    testsupport::ScopedEnv midiOut;
    std::string previousDirectory;
};
