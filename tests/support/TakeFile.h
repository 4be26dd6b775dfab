#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace testsupport {

// A take as `conductor --record` writes it (format 0, one tick a millisecond): the piece's
// marker at the start, then "beat N" at each of the times given, N from 1.
std::vector<std::uint8_t> takeFile(const std::string& piece, const std::vector<double>& beatMs);

}  // namespace testsupport
