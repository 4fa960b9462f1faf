/*
 * Receives reading grids from a server copy and shows them. A notice on endpoint_ starts
 * ReceiveBlock(), which decodes the shared block into the grid; handOver() passes readings to the
 * datalogger after that. The chosen instance number forms the window caption, and that caption is
 * the name the endpoint listens under, so the two change together. A 500 ms timer retries the name
 * and looks for the server. Log flags live in the grid itself, in a column no block can reach.
 */
#include "devices/link/garvolt_receiver_window.h"

#include "devices/common/widgets/instrument_window_style.h"
#include "devices/common/frames/reading_collector.h"
#include "devices/link/link_block.h"
#include "devices/window_class_registration.h"
#include "forms/combo_box.h"
#include "forms/image.h"
#include "forms/label.h"
#include "forms/mdi_frame.h"
#include "forms/string_grid.h"
#include "forms/timer.h"
#include "platform/clock.h"
#include "platform/number_text.h"
#include "platform/shared_block.h"
#include "services/frame_state.h"

#include <QPainter>

namespace {

// Sits just right of columns 0 to 4, the five that decode() lets through, so incoming blocks leave
// the flags alone.
constexpr int LogFlagColumn = 5;
const QString Logged = QStringLiteral("TRUE");

}

TGarvoltReceiverWindow::TGarvoltReceiverWindow()
    : Form(QStringLiteral("TGarvoltReceiverWindow"))
{
    setBounds(0, 0, 560, 400);

    Image2 = new Image(this, QStringLiteral("Image2"));
    Image2->setBounds(0, 0, 17, 16);
    Image2->setPicture(instrument_style::logTickPicture());
    Image2->setVisible(false);

    StringGrid1 = new StringGrid(this, QStringLiteral("StringGrid1"));
    StringGrid1->setBounds(8, 40, 540, 300);
    StringGrid1->setColCount(6);
    StringGrid1->setRowCount(2);
    StringGrid1->setColWidths({120, 80, 60, 80, 80});
    // The five widths above leave this column out; it follows the tick's width, so Image2 needs
    // its picture first.
    StringGrid1->setColWidth(LogFlagColumn, Image2->picture().width() + 4);
    StringGrid1->onMouseUp = [this](Qt::MouseButton button, Qt::KeyboardModifiers shift, int x, int y) {
        StringGrid1MouseUp(button, shift, x, y);
    };
    StringGrid1->onDrawCell = [this](int col, int row, const QRect& rect, GridDrawState, QPainter& painter) {
        StringGrid1DrawCell(col, row, rect, painter);
    };

    Label2 = new Label(this, QStringLiteral("Label2"), QRect(8, 12, 60, 16), QStringLiteral("Address:"));
    ComboBox1 = new ComboBox(this, QStringLiteral("ComboBox1"));
    ComboBox1->setBounds(70, 8, 60, 21);
    ComboBox1->setStyle(ComboStyle::DropDownList);
    ComboBox1->setIgnoreTypedKeys(true);
    ComboBox1->onChange = [this] { ComboBox1Change(); };

    lblThisApp = new Label(this, QStringLiteral("lblThisApp"), QRect(8, 348, 260, 16), QStringLiteral("This App:"));
    lblMessageID = new Label(this, QStringLiteral("lblMessageID"), QRect(8, 366, 260, 16), QStringLiteral("Message ID:"));
    lblOtherApp = new Label(this, QStringLiteral("lblOtherApp"), QRect(280, 348, 260, 16), QStringLiteral("Other App:"));

    Timer1 = new Timer(this, QStringLiteral("Timer1"));
    Timer1->setEnabled(false);
    Timer1->setInterval(500);
    Timer1->onTimer = [this] { Timer1Timer(); };

    FormCreate();
}

TGarvoltReceiverWindow::~TGarvoltReceiverWindow() = default;

void TGarvoltReceiverWindow::FormCreate()
{
    QStringList numbers;
    for (int n = 1; n <= LinkChannel::MaxClients; ++n)
        numbers << QString::number(n);
    ComboBox1->setItems(numbers);
    ComboBox1->setItemIndex(0);
    if (MdiFrame* frame = mdiFrame())
        frame->setCaption(MainTitle + QStringLiteral("1"));
    // Only the first data row starts flagged.
    StringGrid1->setCell(LogFlagColumn, 1, Logged);
    block_ = std::make_unique<SharedBlock>(LinkChannel::blockName(), LinkBlock::blockSize);
    setCaption(LinkChannel::ClientCaption + QStringLiteral("1"));
    lblThisApp->setCaption(caption());
    lblMessageID->setCaption(QString::number(LinkChannel::MessageNumber));
    // The callbacks are set before listen(), so the first notice finds them. The block is read
    // before the answer and the datalogger served after it, so a server in another process does
    // not wait for the logging.
    endpoint_.onNotice = [this] { ReceiveBlock(); };
    endpoint_.afterAcknowledged = [this] { handOver(); };
    endpoint_.title = [] { return mdiFrame() ? mdiFrame()->caption() : MainTitle; };
    endpoint_.listen(caption());
    Timer1->setEnabled(true);
}

int TGarvoltReceiverWindow::instanceNumber() const
{
    return ComboBox1->text().toInt();
}

bool TGarvoltReceiverWindow::holdsBlock() const
{
    return block_ && block_->isOpen();
}

// listen() gives up the old name before trying the new one. If another copy holds the new number,
// this window gets no notices until Timer1Timer() succeeds in taking it.
void TGarvoltReceiverWindow::ComboBox1Change()
{
    const QString number = ComboBox1->text();
    setCaption(LinkChannel::ClientCaption + number);
    if (MdiFrame* frame = mdiFrame())
        frame->setCaption(MainTitle + number);
    lblThisApp->setCaption(caption());
    endpoint_.listen(caption());
}

// Repeating listen() is cheap while the name is held: it returns at once.
void TGarvoltReceiverWindow::Timer1Timer()
{
    // A copy that held this number before may have let it go.
    endpoint_.listen(caption());
    // The server is found by its own name, never this copy's frame.
    lblOtherApp->setCaption(LinkChannel::present(LinkChannel::ServerCaption)
                                ? LinkChannel::ServerCaption
                                : QStringLiteral("Looking...") + timeText(Clock::now()));
}

void TGarvoltReceiverWindow::ReceiveBlock()
{
    if (!holdsBlock())
        return;
    // A block can end in a row without its EOT, which lands one row past the row count. With three
    // ended rows and one open, a count of 2 grows to 3, but row index 3 is written too;
    // rowsWritten_ of 4 makes the next clearing reach it.
    const int rows = std::max(StringGrid1->rowCount(), rowsWritten_);
    for (int row = 1; row < rows; ++row) {
        for (int col = 1; col <= 4; ++col)
            StringGrid1->setCell(col, row, QString());
    }
    const LinkBlock::Decoded decoded = LinkBlock::decode(block_->read());
    for (int row = 0; row < decoded.rows.size(); ++row) {
        const QStringList& cells = decoded.rows[row];
        for (int col = 0; col < cells.size(); ++col)
            StringGrid1->setCell(col, row, cells[col]);
    }
    rowsWritten_ = std::max(rowsWritten_, int(decoded.rows.size()));
    // The grid keeps rows a shorter block no longer holds, with their names and flags.
    if (decoded.endedRows > 2 && decoded.endedRows > StringGrid1->rowCount())
        StringGrid1->setRowCount(decoded.endedRows);
    StringGrid1->invalidate();
}

// The flag is read on each notice, because Timer2Timer() of a server window in this program can
// change it between blocks.
void TGarvoltReceiverWindow::handOver()
{
    // The program's own server feeds its datalogger already.
    if (!LinkServerFeeding)
        handReadingsToDatalogger(mdiFrame());
}

void TGarvoltReceiverWindow::StringGrid1MouseUp(Qt::MouseButton, Qt::KeyboardModifiers, int x, int y)
{
    int col = -1;
    int row = -1;
    StringGrid1->mouseToCell(x, y, &col, &row);
    if (col != LogFlagColumn || row < 0 || row >= StringGrid1->rowCount())
        return;
    // Any text counts as flagged, here and when painting.
    StringGrid1->setCell(col, row, StringGrid1->cells(col, row).isEmpty() ? Logged : QString());
    StringGrid1->invalidate();
}

void TGarvoltReceiverWindow::StringGrid1DrawCell(int col, int row, const QRect& rect, QPainter& painter)
{
    if (col != LogFlagColumn)
        return;
    // Filled first, so a cell whose flag was cleared keeps no old tick.
    painter.fillRect(rect, painter.brush());
    if (row > 0 && !StringGrid1->cells(col, row).isEmpty())
        painter.drawPixmap(rect.left() + 1, rect.top(), Image2->picture());
}

REGISTER_WINDOW_CLASS(TGarvoltReceiverWindow)
