// Must not compile: the settings store sits below the portal requests.
#include "data/web_api.h"
