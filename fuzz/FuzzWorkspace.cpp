/*
 * Points the program's data folder and MIDI device lists at a temporary folder through environment
 * variables, and fills that folder with input files. A Visit enters the folder and its destructor
 * goes back, so relative paths resolve there only in between.
 */
#include "fuzz/FuzzWorkspace.h"

#include <unistd.h>

#include <climits>
#include <cstdio>
#include <fstream>

namespace {

std::string deviceList(const std::string& prefix, int count, const std::string& pathBase) {
    std::string list;
    for (int i = 0; i < count; ++i) {
        // Two inputs give "in0=<base>0;in1=<base>1"; outputs pass an empty base and all go to
        // /dev/null.
        const std::string path = pathBase.empty() ? "/dev/null" : pathBase + std::to_string(i);
        list += (i == 0 ? "" : ";") + prefix + std::to_string(i) + "=" + path;
    }
    return list;
}

std::string workingDirectory() {
    char path[PATH_MAX];
    return ::getcwd(path, sizeof path) != nullptr ? path : "/";
}

}  // namespace

FuzzWorkspace::FuzzWorkspace(int inputs, int outputs)
    : dataDir("KOVEX_DATA_DIR", dir.path()),
      midiIn("KOVEX_MIDI_IN", deviceList("in", inputs, dir.file("input"))),
      midiOut("KOVEX_MIDI_OUT", deviceList("out", outputs, "")) {
    // Creates, empty, the files the input list already names.
    for (int i = 0; i < inputs; ++i) {
        testsupport::writeBytes(dir.file("input" + std::to_string(i)), {});
    }
}

// The old directory must be read before chdir, or the destructor would return to the workspace
// itself.
FuzzWorkspace::Visit::Visit(const FuzzWorkspace& workspace)
    : previousDirectory(workingDirectory()) {
    if (::chdir(workspace.dir.path().c_str()) != 0) {
        std::perror("fuzz workspace");
    }
}

FuzzWorkspace::Visit::~Visit() {
    if (::chdir(previousDirectory.c_str()) != 0) {
        std::perror("fuzz workspace");
    }
}

void FuzzWorkspace::writeFile(const std::string& name, const std::uint8_t* data,
                              std::size_t size) const {
    // Truncating keeps a longer earlier input from leaving its tail behind a shorter one.
    std::ofstream out(dir.file(name), std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
}
