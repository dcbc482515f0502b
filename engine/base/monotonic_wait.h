// Timed condition waits on the monotonic clock, so a change of the wall clock cannot
// stretch or cut them.
#pragma once

#include <pthread.h>
#include <time.h>

// Initialises cond for waits with deadlines from MonotonicDeadline.
void InitMonotonicCond(pthread_cond_t* cond);
timespec MonotonicDeadline(int timeout_ms);
