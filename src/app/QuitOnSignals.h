#pragma once

// The ways the process is told to end from outside (SIGTERM when the session ends or a service manager stops it,
// SIGINT from Ctrl+C in a terminal, SIGHUP when its terminal goes) end it the way "Quit Purslet" does: the event
// loop ends, so whatever is stored on the way out (the window's frame) is still written, even while a window refuses
// to close. A second such signal, for
// a quit that hangs, ends the process at once.
//
// Call once, after the application object exists; the signals are acted on once the event loop runs.
void quitOnSignals();
