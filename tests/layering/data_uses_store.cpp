// Control case: the portal requests may use the settings store.
#include "store/setting.h"
