// SIGINT and SIGTERM for the command-line tools. A thread of its own takes them: it tells the
// tool to stop, which then winds down in its own way, and if the tool is still running after
// a grace period (stuck in a wait it cannot leave), ends the process with 128 + the signal.
// Everything the tools write is safe to lose mid-way (the cache survives a kill), so the
// hard end costs nothing but the goodbye message.
#pragma once

#include <chrono>

// Call once, first thing in main, before any thread starts: SIGINT and SIGTERM are blocked
// in the calling thread and so in every thread started after it. `on_stop` runs on the
// signal thread with the signal's number; a second signal ends the process at once.
void install_stop_signals(void (*on_stop)(int signal_number), std::chrono::milliseconds grace);

// The signal that asked the tool to stop, or 0.
int stop_signal_received();
