// Control case: the engine may use its own base.
#include "engine/base/os_sync.h"
