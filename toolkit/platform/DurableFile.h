#pragma once

#include <filesystem>
#include <string_view>

namespace platform {

// The system's half of writing a file whole: what it writes or renames is on the disk when it
// returns, so that a power cut afterwards leaves the new contents, never an empty file or the
// old one. Defined by each half.

enum class Opening {
    kEmptied,  // an existing file emptied first, a missing one made
    kMade,     // made afresh: nothing may stand at the name
};

// Writes the contents into the file and syncs them. A file made afresh with a `model` takes
// the model's owner, group and permission bits, and is not made (nothing is left) where they
// cannot all be given to it. False when any step fails.
bool writeDurably(const std::filesystem::path& file, std::string_view contents, Opening opening,
                  const std::filesystem::path* model);

// Renames the file over the target, then syncs the folder, so that the new name lasts too.
bool renameDurably(const std::filesystem::path& from, const std::filesystem::path& to);

// Whether this process may write the existing file: whether it could open the file for writing,
// as a program that writes the file itself would.
bool mayWrite(const std::filesystem::path& file);

}  // namespace platform
