#pragma once

#include <string>

namespace platform {

// Writes one item to standard output in a single write, from any thread. The input traces use
// it so that an item never lands inside a line that the console thread is still building.
void writeConsoleItem(const std::string& item);

}  // namespace platform
