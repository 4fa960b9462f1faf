// The "Reference Standard" page. Built with the reference-standard conversions; until
// then the reference reading is shown uncorrected.

#include "logger/datalogger_window.h"

// TODO(reference standard): the correction of the chosen standard.
double TDataloggerWindow::CorrectReference(double raw) { return raw; }

// TODO(reference standard): the items of the page's boxes.
void TDataloggerWindow::FillReferenceStandardBoxes() {}

// TODO(reference standard): "ReferenceCoeffs.txt" into the page.
void TDataloggerWindow::LoadReferenceStandard() {}

// TODO(reference standard): the thermocouple table.
void TDataloggerWindow::FillThermocoupleTable() {}
