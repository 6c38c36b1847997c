// Random numbers moved to util/; kept for includes written before the move.
#pragma once

#include "util/Random.h"
