// Must not compile: portal requests sit below the resolver that uses them.
#include "resolve/video_resolver.h"
