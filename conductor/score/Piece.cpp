#include "conductor/score/Piece.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <sstream>

#include "conductor/score/MidiToScore.h"
#include "conductor/score/ScoreCompiler.h"
#include "toolkit/MidiFile.h"
#include "toolkit/platform/FilePaths.h"

namespace {

std::string lowerExtension(const std::string& path) {
    std::string extension = std::filesystem::path(path).extension().string();
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return extension;
}

// What stops the file from being read, or empty when `bytes` holds it whole.
std::string readBytes(const std::string& path, std::vector<std::uint8_t>& bytes) {
    std::error_code failure;
    const std::filesystem::file_status status = std::filesystem::status(path, failure);
    if (!std::filesystem::exists(status)) {
        return "no such file";
    }
    if (!std::filesystem::is_regular_file(status)) {
        return "not a file";
    }
    return platform::readWholeFile(path, bytes);
}

}  // namespace

bool Piece::read(const std::string& path) {
    *this = Piece();
    name = std::filesystem::path(path).filename().string();
    std::vector<std::uint8_t> bytes;
    if (const std::string wrong = readBytes(path, bytes); !wrong.empty()) {
        error = path + ": " + wrong;
        return false;
    }
    const std::string extension = lowerExtension(path);
    if (extension == ".mid" || extension == ".midi" ||
        MidiFile::looksLikeMidiFile(bytes.data(), bytes.size())) {
        return fromMidiFile(path, bytes);
    }
    if (extension == ".p") {
        score = bytes;
        return true;
    }
    return fromScoreText(path, bytes);
}

bool Piece::fromMidiFile(const std::string& path, const std::vector<std::uint8_t>& bytes) {
    MidiFile file;
    MidiToScore converter({});
    if (!file.read(bytes.data(), bytes.size()) || !converter.convert(file, score)) {
        error = path + ": " + (file.getError().empty() ? converter.getError() : file.getError());
        return false;
    }
    converted = true;
    return true;
}

bool Piece::fromScoreText(const std::string& path, const std::vector<std::uint8_t>& bytes) {
    std::istringstream text(std::string(bytes.begin(), bytes.end()));
    ScoreCompiler compiler;
    if (!compiler.compile(text, score)) {
        error = path + " is neither a MIDI file nor a score text: " + compiler.getError();
        return false;
    }
    return true;
}
