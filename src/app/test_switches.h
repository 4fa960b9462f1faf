#pragma once

#include <QStringList>

// Switches that only tests give on the command line, applied once the program has started.
//   --link-test=NAME   offers the inter-program link (which this configuration does not) and
//                      keeps the link's shared names apart from other programs' with NAME,
//                      so programs that tests start side by side never meet.
void applyTestSwitches(const QStringList& arguments);
