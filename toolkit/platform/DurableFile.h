#pragma once

#include <filesystem>
#include <string_view>
#include <system_error>

namespace platform {

// The system's half of writing a file whole: what it writes or renames is on the disk when it
// returns, so that a power cut afterwards leaves the new contents, never an empty file or the
// old one. Each returns what the system said when a step failed, nothing when all went well.
// Defined by each half.

// Makes the file afresh (nothing may stand at the name: file_exists then), writes the contents
// into it and syncs them. With a `model`, the file takes the model's owner, group and
// permission bits, and is not made where they cannot all be given to it. A file it made and
// could not fill is removed; nothing else is ever touched.
std::error_code writeDurably(const std::filesystem::path& file, std::string_view contents,
                             const std::filesystem::path* model);

// Renames the file over the target, then syncs the folder, so that the new name lasts too.
std::error_code renameDurably(const std::filesystem::path& from, const std::filesystem::path& to);

// Whether this process may write the existing file: what the system says to an open of it for
// writing, as a program that writes the file itself would open it.
std::error_code mayWrite(const std::filesystem::path& file);

}  // namespace platform
