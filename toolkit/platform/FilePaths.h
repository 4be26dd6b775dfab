#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// Maps the Windows-style paths the programs print to paths on this system:
// ".\X" -> "./X", "..\X" -> "../X", "c:\kovex\data\X" and "\kovex\data\X" -> data directory/X
// (on Windows only the data directory changes).
// The data directory is $KOVEX_DATA_DIR, else installedDataDirectory().
std::string hostPath(const std::string& programPath);

std::string dataDirectory();
// The data directory when KOVEX_DATA_DIR is unset: on Linux share/kovex/data beside the
// program's bin/ folder (as configured, relative to the install prefix); on Windows
// c:\kovex\data. Defined by each half.
std::string installedDataDirectory();

// What writing a file whole came to: written, or not, and then why, in words a line can end
// with ("no space left on device"); what stood at the name is as it was then.
struct FileWrite {
    enum Outcome { kWritten, kExists, kFailed };
    Outcome outcome = kFailed;
    std::string problem;
    // The disk, or the user's share of it, has no room for the file.
    bool diskFull = false;

    explicit operator bool() const { return outcome == kWritten; }
};

// Gives the file at the host path the contents, creating it when it is missing. Through a
// symbolic link it writes the file the link names and keeps the link. The contents are
// written to a new file beside it, under a name made for it that no user file has
// ("take.mid.Xq3kZ8.tmp", made exclusively), with the file's owner, group and permission bits,
// synced to the disk and renamed over it, and the folder synced after, so a failed write or a
// power cut leaves the old file or the new one whole. The file itself is never written in
// place, since a write that fails there (a full disk) would leave it cut: a file with several
// hard links (which a rename would part), one that is no plain file, one whose owner or group
// a new file cannot take, and one that this process may not open for writing are refused,
// and left as they are. Nothing is removed but the program's own new file when its write
// fails. Every file the programs write whole (calib.def, recordings, scorec's output,
// pictures) goes through here; never kExists.
FileWrite replaceFileContents(const std::string& path, std::string_view contents);
FileWrite replaceFileContents(const std::string& path, const std::vector<std::uint8_t>& contents);

// Makes the file at the host path with the contents, synced to the disk, where nothing stands
// at that name yet (through a symbolic link: at the name the link gives); what stands there is
// never touched (kExists).
FileWrite makeFile(const std::string& path, std::string_view contents);

// The most any of the programs reads of one file: as much as a Standard MIDI File can hold.
constexpr std::uintmax_t kLargestFileRead = 0xFFFFFFFF;

// Reads the file at the path whole into bytes. A file larger than kLargestFileRead is refused
// by its size before any of it is read (a pipe, whose size is not known, once it has given
// more). Empty when read, else what is wrong, for a line that names the file.
std::string readWholeFile(const std::string& path, std::vector<std::uint8_t>& bytes);

}  // namespace platform
