#pragma once

#include "sim/fform_models.h"
#include "sim/model_simulator.h"
#include "sim/vexa7_simulator.h"

// The readouts of the readout-family form on pseudo-terminals.
using Hart1502Simulator = ModelSimulator<Hart1502Instrument>;
using Hart1529Simulator = ModelSimulator<Hart1529Instrument>;
using Prema3040Simulator = ModelSimulator<Prema3040Instrument>;
using F150Simulator = Vexa7ConversationSimulator<F150Instrument>;
using AccuTemp2Simulator = Vexa7ConversationSimulator<AccuTemp2Instrument>;
