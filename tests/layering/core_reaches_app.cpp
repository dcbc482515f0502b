// Must not compile: the core cannot see the application controller built on it.
#include "app/CMakeLists.txt"
