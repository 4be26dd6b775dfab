#pragma once

// The three points in which the ports of the two programs differ. Each program links the
// definition that is its own (variant/ConductorPortVariant.cpp, variant/RillandoPortVariant.cpp).
struct PortVariant {
    // An out-of-range device number ends the program instead of failing the open.
    bool exitOnBadDevice;
    // Active sensing (0xFE) is dropped as it arrives, neither queued nor traced.
    bool dropActiveSensing;
    // Printed, followed by the device number, when the platform refuses an input open.
    const char* inputOpenFailure;
};

extern const PortVariant portVariant;
