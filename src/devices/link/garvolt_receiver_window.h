#pragma once

#include "devices/link/link_channel.h"
#include "forms/form.h"

#include <memory>

class ComboBox;
class Image;
class Label;
class SharedBlock;
class StringGrid;
class Timer;

// The client end of the inter-program reading link: gives this copy of the program an
// instance number from 1 to 10, shows every block the server copy publishes to that
// number and hands the rows the user flags to this copy's datalogger.
class TGarvoltReceiverWindow : public Form {
public:
    TGarvoltReceiverWindow();
    ~TGarvoltReceiverWindow() override;

    // ---- components
    StringGrid* StringGrid1;   // columns 0 to 4 as received, 5 the log flag ("TRUE" or empty)
    Image* Image2;             // hidden: the tick painted on flagged rows
    Label* Label2;             // "Address:"
    ComboBox* ComboBox1;       // the instance number, "1" to "10"
    Label* lblThisApp;
    Label* lblMessageID;
    Label* lblOtherApp;
    Timer* Timer1;             // server lookup

    // ---- handlers
    void FormCreate();
    void ComboBox1Change();
    void Timer1Timer();
    void StringGrid1MouseUp(Qt::MouseButton button, Qt::KeyboardModifiers shift, int x, int y);
    void StringGrid1DrawCell(int col, int row, const QRect& rect, QPainter& painter);

    // The block in the shared memory into the grid, as a notice from the server says.
    void ReceiveBlock();
    int instanceNumber() const;
    // False when the shared block could be neither created nor opened.
    bool holdsBlock() const;

private:
    void handOver();

    std::unique_ptr<SharedBlock> block_;
    LinkChannel::Endpoint endpoint_;
    // Rows a block wrote, also past the row count (a last row without its end).
    int rowsWritten_ = 0;
};
