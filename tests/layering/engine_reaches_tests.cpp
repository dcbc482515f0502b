// Must not compile: the engine layer cannot see anything above it.
#include "tests/support/scripted_http_server.h"
