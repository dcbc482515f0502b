// Must not compile: the core cannot see the tools built on it.
#include "tools/CMakeLists.txt"
