#pragma once

#include "platform/port_names.h"

#include <QString>
#include <vector>

// The lines of "comports.txt" the port list does not use, told in one box: the user
// mapped a port there and would otherwise only find it missing from the tree.
QString portListProblemsText(const QString& comportsPath, const std::vector<ComportsLineProblem>& problems);
// Shows that box when the file has such lines; nothing otherwise.
void reportPortListProblems(const PortScanPlaces& places);
