#include "SilentAudio.h"
