/*
 * Publishes one instrument's readings to client windows, here and in other copies. Two timers
 * share the work: one keeps the list of clients current, the other checks which device button is
 * ticked and, if one is, encodes the grid, writes it to the shared block and notifies the clients.
 * The grid and the buttons are the input, filled from outside this class. The process-wide
 * LinkServerFeeding follows the ticked button, and a client window in this program reads it to
 * decide whether to log.
 */
#include "devices/link/garvolt_transmitter_window.h"

#include "devices/link/link_block.h"
#include "devices/window_class_registration.h"
#include "forms/edit.h"
#include "forms/group_box.h"
#include "forms/label.h"
#include "forms/mdi_frame.h"
#include "forms/memo.h"
#include "forms/radio_button.h"
#include "forms/string_grid.h"
#include "forms/timer.h"
#include "platform/records.h"
#include "platform/shared_block.h"
#include "services/frame_state.h"

namespace {

struct DeviceButton {
    const char* name;
    const char* caption;
};
// Entry i belongs to buttons[i] in the constructor, so both lists need the same order and length;
// a button without an entry would read past the table.
constexpr DeviceButton deviceButtonTable[] = {
    {"TollinBlock", "Dravenor Block"},
    {"Vexa7", "Dravenor Vexa-7"},
    {"ombrel", "Dravenor Ombrel"},
    {"pyxant", "Dravenor Pyxant"},
    {"Crop3000", "Cropico 3000"},
    {"ombrelSB", "Dravenor Ombrel + S'Boxes"},
    {"pyxantSB", "Dravenor Pyxant + S'Boxes"},
    {"Vexa22", "Dravenor Vexa-22"},
};

// Equals LinkBlock::columns; clients drop cells further right.
constexpr int PublishColumns = 5;

}

TGarvoltTransmitterWindow::TGarvoltTransmitterWindow()
    : Form(QStringLiteral("TGarvoltTransmitterWindow"))
{
    setBounds(0, 0, 720, 420);

    TransmitterGrid = new StringGrid(this, QStringLiteral("TransmitterGrid"));
    TransmitterGrid->setBounds(8, 8, 470, 260);
    TransmitterGrid->setColCount(PublishColumns);
    TransmitterGrid->setRowCount(10);
    TransmitterGrid->setDefaultColWidth(90);
    TransmitterGrid->setDefaultRowHeight(18);
    TransmitterGrid->setEditing(true);

    GroupBox1 = new GroupBox(this, QStringLiteral("GroupBox1"));
    GroupBox1->setCaption(QStringLiteral("Transmitting Device"));
    GroupBox1->setBounds(490, 8, 210, 222);
    // Disabling the group keeps the user from ticking a button, while setChecked() from code still
    // works.
    GroupBox1->setEnabled(false);
    RadioButton** buttons[] = {&TollinBlock, &Vexa7, &ombrel, &pyxant, &Crop3000, &ombrelSB, &pyxantSB, &Vexa22};
    for (std::size_t i = 0; i < std::size(buttons); ++i) {
        auto* button = new RadioButton(GroupBox1, QString::fromLatin1(deviceButtonTable[i].name));
        button->setCaption(QString::fromLatin1(deviceButtonTable[i].caption));
        button->setBounds(12, 22 + 24 * int(i), 190, 20);
        // Instrument windows tick and untick their own button; one ticked unticks the others.
        button->setAutoExclusive(false);
        // Unticking the others fires their handlers with on false, which return at once, so there
        // is no loop. deviceButtons() reads members filled one by one below, so no button may be
        // ticked until the loop has ended.
        connect(button, &QAbstractButton::toggled, this, [this, button](bool on) {
            if (!on)
                return;
            for (RadioButton* other : deviceButtons()) {
                if (other != button)
                    other->setChecked(false);
            }
        });
        *buttons[i] = button;
    }

    Label1 = new Label(this, QStringLiteral("Label1"), QRect(490, 240, 210, 16), QStringLiteral("No Server"));
    lblThisApp = new Label(this, QStringLiteral("lblThisApp"), QRect(8, 280, 300, 16), QStringLiteral("This App:"));
    lblMessageID = new Label(this, QStringLiteral("lblMessageID"), QRect(8, 300, 300, 16), QStringLiteral("Message ID:"));
    lblOtherApp = new Label(this, QStringLiteral("lblOtherApp"), QRect(8, 320, 300, 16), QStringLiteral("Other App:"));
    Memo1 = new Memo(this, QStringLiteral("Memo1"));
    Memo1->setBounds(490, 262, 210, 140);
    edtStringRec = new Edit(this, QStringLiteral("edtStringRec"));
    edtStringRec->setBounds(8, 344, 300, 21);
    edtStringRec->setVisible(false);

    Timer1 = new Timer(this, QStringLiteral("Timer1"));
    Timer1->setEnabled(false);
    Timer1->setInterval(500);
    Timer1->onTimer = [this] { Timer1Timer(); };
    Timer2 = new Timer(this, QStringLiteral("Timer2"));
    Timer2->setInterval(500);
    Timer2->onTimer = [this] { Timer2Timer(); };

    FormCreate();
}

TGarvoltTransmitterWindow::~TGarvoltTransmitterWindow()
{
    // No window feeds a server that is gone: a client of this program calls its datalogger again.
    LinkServerFeeding = false;
}

void TGarvoltTransmitterWindow::FormCreate()
{
    setTop(0);
    Timer1->setEnabled(true);
    block_ = std::make_unique<SharedBlock>(LinkChannel::blockName(), LinkBlock::blockSize);
    setCaption(LinkChannel::ServerCaption);
    lblThisApp->setCaption(caption());
    lblMessageID->setCaption(QString::number(LinkChannel::MessageNumber));
    endpoint_.onNotice = [this] { takeNotice(); };
    endpoint_.title = [] { return mdiFrame() ? mdiFrame()->caption() : MainTitle; };
    endpoint_.listen(caption());
}

QList<RadioButton*> TGarvoltTransmitterWindow::deviceButtons() const
{
    return {TollinBlock, Vexa7, ombrel, pyxant, Crop3000, ombrelSB, pyxantSB, Vexa22};
}

bool TGarvoltTransmitterWindow::holdsBlock() const
{
    return block_ && block_->isOpen();
}

void TGarvoltTransmitterWindow::Timer1Timer()
{
    // Another copy's server may have held the name; it is free once that one closes.
    endpoint_.listen(caption());
    Memo1->lines().clear();
    // Live connections are kept; each missing client can cost a connection attempt of up to
    // AnswerTimeoutMs on this thread.
    clients_.discover();
    QString found;
    for (int n = 1; n <= LinkChannel::MaxClients; ++n) {
        // Line n belongs to client n, so an empty slot still gets its line, showing 0.
        Memo1->lines().add(QString::number(clients_.handle(n)));
        // The lowest number wins: with clients 3 and 7 present, 3 is shown.
        if (found.isEmpty() && clients_.found(n))
            found = LinkChannel::ClientCaption + QString::number(n);
    }
    lblOtherApp->setCaption(found.isEmpty() ? QStringLiteral("Looking...") : found);
}

void TGarvoltTransmitterWindow::Timer2Timer()
{
    RadioButton* ticked = nullptr;
    for (RadioButton* button : deviceButtons()) {
        // If several are ticked, the first in deviceButtons() order counts.
        if (button->checked() && !ticked)
            ticked = button;
    }
    // Set before publishing, because notifyAll() calls a client window of this program directly,
    // and its handOver() reads the flag within that call.
    LinkServerFeeding = ticked != nullptr;
    MdiFrame* frame = mdiFrame();
    if (!ticked) {
        Label1->setCaption(QStringLiteral("No Server"));
        if (frame)
            frame->setCaption(MainTitle);
        return;
    }
    Label1->setCaption(ticked->caption());
    if (frame)
        frame->setCaption(MainTitle + QStringLiteral(" Server: ") + Label1->caption());
    PublishTransmitterGrid();
}

void TGarvoltTransmitterWindow::PublishTransmitterGrid()
{
    if (!holdsBlock())
        return;
    QList<QStringList> rows;
    for (int row = 0; row < TransmitterGrid->rowCount(); ++row) {
        QStringList cells;
        for (int col = 0; col < TransmitterGrid->colCount(); ++col)
            cells << TransmitterGrid->cells(col, row);
        rows << cells;
    }
    // At most 19999 text bytes plus this NUL fill the 20000-byte block exactly. The NUL ends the
    // text for decode(), whatever bytes follow it.
    block_->write(LinkBlock::encode(rows) + '\0');
    // Notified only once the block is written, since clients read it while handling the notice.
    // One that still owes an answer gets no second notice.
    clients_.notifyAll();
}

void TGarvoltTransmitterWindow::takeNotice()
{
    if (!holdsBlock())
        return;
    // Without a NUL the whole block counts as text; ETX and EOT stay in it.
    QByteArray text = block_->read();
    const qsizetype end = text.indexOf('\0');
    if (end >= 0)
        text.truncate(end);
    edtStringRec->setText(fromWindows1252(text));
}

REGISTER_WINDOW_CLASS(TGarvoltTransmitterWindow)
