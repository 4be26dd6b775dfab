#pragma once

// The port dialogs of the baton interface. They always list and prompt, and leave the inputs
// running. The role text follows the lead text, e.g. "for Baton communication:".
int chooseMidiInputPort(const char* role);
int chooseMidiOutputPort(const char* role);
