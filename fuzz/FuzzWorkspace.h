#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "tests/support/TestSupport.h"

// The surroundings a fuzz target runs its reader in: a fresh folder that is the data directory
// (and the working directory while a Visit lasts), stream devices only, and outputs that swallow
// what they are sent.
class FuzzWorkspace {
  public:
    // inputs: how many input devices to list, each a regular file in the folder.
    FuzzWorkspace(int inputs, int outputs);
    FuzzWorkspace(const FuzzWorkspace&) = delete;
    FuzzWorkspace& operator=(const FuzzWorkspace&) = delete;

    // Replaces the named file in the folder with the bytes.
    void writeFile(const std::string& name, const std::uint8_t* data, std::size_t size) const;
    std::string file(const std::string& name) const { return dir.file(name); }

    // The folder is the working directory for the life of a Visit. libFuzzer reads its corpus by
    // paths that may be relative, so the folder is entered only while an input runs.
    class Visit {
      public:
        explicit Visit(const FuzzWorkspace& workspace);
        ~Visit();
        Visit(const Visit&) = delete;
        Visit& operator=(const Visit&) = delete;

      private:
        std::string previousDirectory;
    };

  private:
    testsupport::TempDir dir;
    testsupport::ScopedEnv api{"KOVEX_MIDI_API", "none"};
    testsupport::ScopedEnv dataDir;
    testsupport::ScopedEnv midiIn;
    testsupport::ScopedEnv midiOut;
};
