#pragma once

// The inference runtime's whole interface.
#include "inference/analysis_config.h"
#include "inference/predictor.h"
