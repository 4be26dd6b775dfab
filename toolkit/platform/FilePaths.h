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

// Gives the file at the host path the contents, creating it when it is missing. Through a
// symbolic link it writes the file the link names and keeps the link. The contents are
// written beside the file, with its owner, group and permission bits, synced to the disk and
// renamed over it, and the folder synced after, so a failed write or a power cut leaves the
// old file or the new one whole; where no such file can be made beside it, and for a file
// with several hard links (which a rename would part) or one that is no plain file, the file
// is emptied and written in place. An existing file that this process may not open for writing
// is refused as writing it in place would be, and left as it is. False when the file could not
// be written. Every file the programs write whole (calib.def, recordings, scorec's output,
// pictures) goes through here.
bool replaceFileContents(const std::string& path, std::string_view contents);
bool replaceFileContents(const std::string& path, const std::vector<std::uint8_t>& contents);

// Makes the file at the host path with the contents, synced to the disk, where nothing stands
// at that name yet (through a symbolic link: at the name the link gives); what stands there is
// never touched.
enum class NewFile { kMade, kExists, kFailed };
NewFile makeFile(const std::string& path, std::string_view contents);

// The most any of the programs reads of one file: as much as a Standard MIDI File can hold.
constexpr std::uintmax_t kLargestFileRead = 0xFFFFFFFF;

// Reads the file at the path whole into bytes. A file larger than kLargestFileRead is refused
// by its size before any of it is read (a pipe, whose size is not known, once it has given
// more). Empty when read, else what is wrong, for a line that names the file.
std::string readWholeFile(const std::string& path, std::vector<std::uint8_t>& bytes);

}  // namespace platform
