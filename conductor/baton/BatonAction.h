#pragma once

// The action codes the baton carries out itself and answers with 160, 14, code.
// Codes 1 and 2 mean nothing to the instrument.
enum BatonAction {
    AliveQuery = 0,
    SetTriggerLevels = 3,
    CenterStick1 = 4,
    CenterStick2 = 5,
    IncreaseZSensitivity = 6,
    DecreaseZSensitivity = 7,
    IncreaseXYSensitivity = 8,
    DecreaseXYSensitivity = 9,
};
