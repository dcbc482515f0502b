// Fault containment for engine threads.
//
// A SIGSEGV, SIGBUS or SIGABRT on an engine thread runs the hook that thread registered (so
// its owner learns that it is gone and can wake its waiters) and ends only that thread; the
// rest of the process keeps running. A fault on any other thread, the main thread included,
// keeps the system's default action: a process without its main thread would only hang.
#pragma once

// Once, first thing in main, before any engine thread starts. Also ignores SIGPIPE so a
// write to a closed socket is an error instead of the end of the process.
void os_crash_guard_install();

using os_exit_hook = void (*)(void*);

// Registers the calling thread's hook (replacing an earlier one).
void os_thread_set_exit_hook(void* argument, os_exit_hook callback);
