#pragma once

#include <string>

namespace platform {

// Maps the Windows-style paths the programs print to paths on this system:
// ".\X" -> "./X", "..\X" -> "../X", "c:\kovex\data\X" and "\kovex\data\X" -> data directory/X.
// The data directory is $KOVEX_DATA_DIR, else share/kovex/data beside the program's bin/ folder
// (as configured, relative to the install prefix).
std::string hostPath(const std::string& programPath);

std::string dataDirectory();

}  // namespace platform
