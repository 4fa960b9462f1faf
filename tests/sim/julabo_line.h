#pragma once

#include "sim/in_process_line.h"
#include "sim/julabo_bath_model.h"

// A Julabo bath on a line inside the program (see InProcessLine).
class JulaboLine : public InProcessLine {
public:
    JulaboLine() : InProcessLine(&bath) {}

    JulaboBathModel bath;
};
