#pragma once

#include "devices/baths/fluke_well_window.h"

// The Fluke 9173 field metrology well: "t", then "s", and on its R model "READ?" for
// the reference probe between them, the step moving on before each command, with a
// pause of half a second after each reply. The R-model box adds or removes the
// reference row at once; a click on that row's tick takes it out of the cycle and the
// log, or puts it back.
class TFluke9173Window : public FlukeWellWindow {
public:
    TFluke9173Window();

    Label* Label3;   // the model title
    Label* Label5;   // diagnostics on the page nothing shows
    Label* Label6;

    void CheckBox1Click();

protected:
    bool stepPolled(int step) const override;
    int dataRowsAtStart() const override;
    bool loggedAtStart(int row) const override;
    void prepareStart() override;
    void parseReply(int step, const QString& reply) override;
    void continueAfterReply() override;
    void logReply(const QString& reply) override;

public:
    void gridMouseDown(Qt::MouseButton button, Qt::KeyboardModifiers shift, int x, int y) override;
};
