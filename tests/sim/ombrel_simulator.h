#pragma once

#include "sim/model_simulator.h"
#include "sim/precision_models.h"

// A serial Ombrel on a pseudo-terminal (its answers: OmbrelInstrument).
class OmbrelSimulator : public ModelSimulator<OmbrelInstrument> {};
