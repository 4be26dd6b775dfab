#include "toolkit/platform/RealTime.h"

namespace platform {

// The Windows half keeps the ordinary priority class: its multimedia timer and the console's
// waits are what the programs time by there.
std::string requestRealTime() {
    return "real time: not offered on Windows; the ordinary priority stays";
}

void enterRealTime() {}

OrdinaryPriority::OrdinaryPriority() = default;

OrdinaryPriority::~OrdinaryPriority() = default;

}  // namespace platform
