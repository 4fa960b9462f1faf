#pragma once

#include "devices/link/link_channel.h"
#include "forms/form.h"

#include <QList>
#include <memory>

class Edit;
class GroupBox;
class Label;
class Memo;
class RadioButton;
class SharedBlock;
class StringGrid;
class Timer;

// The server end of the inter-program reading link: one instrument window of this
// program copies its reading grid into TransmitterGrid and ticks its device's radio
// button; every 500 ms the window publishes the grid through the shared block to the
// link client windows of the other copies it found.
class TGarvoltTransmitterWindow : public Form {
public:
    TGarvoltTransmitterWindow();
    ~TGarvoltTransmitterWindow() override;

    // ---- components
    StringGrid* TransmitterGrid;
    GroupBox* GroupBox1;   // "Transmitting Device": set by instrument windows only
    RadioButton* TollinBlock;
    RadioButton* Vexa7;
    RadioButton* ombrel;
    RadioButton* pyxant;
    RadioButton* Crop3000;
    RadioButton* ombrelSB;
    RadioButton* pyxantSB;
    RadioButton* Vexa22;
    Memo* Memo1;           // the clients found at the last discovery, by the process holding each
    Label* Label1;         // the transmitting device, "No Server" when none
    Label* lblThisApp;
    Label* lblMessageID;
    Label* lblOtherApp;
    Edit* edtStringRec;    // hidden: the text of a block announced to this window
    Timer* Timer1;         // client discovery
    Timer* Timer2;         // publishing

    // ---- handlers
    void FormCreate();
    void Timer1Timer();
    void Timer2Timer();
    void PublishTransmitterGrid();

    QList<RadioButton*> deviceButtons() const;
    // False when the shared block could be neither created nor opened.
    bool holdsBlock() const;
    const LinkChannel::ClientSlots& clients() const { return clients_; }

private:
    void takeNotice();

    std::unique_ptr<SharedBlock> block_;
    LinkChannel::Endpoint endpoint_;
    LinkChannel::ClientSlots clients_;
};
