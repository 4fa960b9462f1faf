#pragma once

#include "sim/model_simulator.h"
#include "sim/rform_models.h"

// The readouts of the R-form windows on pseudo-terminals (their answers: rform_models.h).
using F200Simulator = ModelSimulator<F200Instrument>;
using Ctr3000Simulator = ModelSimulator<Ctr3000Instrument>;
using F250Simulator = ModelSimulator<F250Instrument>;
