#pragma once

#include <csignal>

// SIGINT, SIGTERM and SIGHUP end the simulator cleanly: the handler only notes
// the signal, the main loop sees it and leaves, then the EEPROM is saved and the
// port binding removed as on a normal end.
namespace ExitSignals {

// Blocks the three signals and installs the handler. Returns the mask to wait
// with (ppoll), under which they are delivered, so none slips in between a
// check of requested() and the wait.
sigset_t install();
bool requested();

} // namespace ExitSignals
