#pragma once
// The whole game engine.

#include "cues.h"
#include "flow.h"
#include "frog.h"
#include "host.h"
#include "lanes.h"
#include "scene.h"
#include "state.h"
