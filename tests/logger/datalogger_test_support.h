#pragma once

#include "forms/forms.h"
#include "interface/device_registry.h"
#include "logger/datalogger_window.h"
#include "services/frame_state.h"
#include "services/setpoint_receiver.h"
#include "services/text_tables.h"
#include "support/scripted_dialogs.h"
#include "support/test_environment.h"
#include "support/test_files.h"

#include <QFile>
#include <QPointer>
#include <functional>
#include <memory>

// Test classes with their own collection rows, registered as a class built later
// would register its row: a bath, a readout whose label counts from 0, and a
// block that marks its current row before reading its label.
inline const QString FakeBathClass = QStringLiteral("TFakeBathWindow");
inline const QString FakeReadoutClass = QStringLiteral("TFakeReadoutWindow");
inline const QString FakeBlockClass = QStringLiteral("TFakeBlockWindow");

inline void registerFakeClasses()
{
    using Row = LiveCollectionRow;
    Row bath;
    bath.kind = Row::Kind::SetpointSource;
    bath.groupPrefix = QStringLiteral(" Bath  ");
    bath.referenceWords = {QStringLiteral("Proc")};
    bath.referencePropertyCaptions = {31};
    bath.currentRowLabel = Row::CurrentRowLabel::OneBased;
    bath.currentRowLabelName = QStringLiteral("Label196");
    deviceRegistry().addWindowClass(FakeBathClass).liveCollection = bath;

    Row readout;
    readout.kind = Row::Kind::ReadingSource;
    readout.groupPrefix = QStringLiteral(" Fake 1  ");
    // Caption "0" stands for the first row made by addRow, which is grid row 1; a one-based label
    // would show "1" for the same row.
    readout.currentRowLabel = Row::CurrentRowLabel::ZeroBased;
    readout.currentRowLabelName = QStringLiteral("Label2");
    deviceRegistry().addWindowClass(FakeReadoutClass).liveCollection = readout;

    // Starts as a copy, so a change to the bath's reference words or label settings reaches the
    // block too.
    Row block = bath;
    block.groupPrefix = QStringLiteral(" Block  ");
    block.markWrittenFirst = true;
    deviceRegistry().addWindowClass(FakeBlockClass).liveCollection = block;
}

// An instrument window as the collection sees it: a reading grid, a current-row
// label, a setpoint edit, a port panel and a "Send" handler that counts its calls.
class FakeInstrumentWindow : public Form, public SetpointReceiver {
public:
    // labelName has to match the currentRowLabelName registered for the class: the default suits
    // the bath and the block, while a readout needs "Label2" passed in.
    FakeInstrumentWindow(const QString& className, int tag, const QString& port = QStringLiteral("COM3"),
                         const QString& labelName = QStringLiteral("Label196"),
                         const QString& gridName = QStringLiteral("StringGrid1"),
                         const QString& portPanelName = QStringLiteral("Panel1"))
        : Form(className)
    {
        setCaption(className + QStringLiteral(" on ") + port);
        setTag(tag);
        StringGrid1 = new StringGrid(this, gridName);
        StringGrid1->setColCount(7);
        // Row 0 is the header, so the first addRow fills row 1.
        StringGrid1->setRowCount(1);
        CurrentRowLabel = new Label(this, labelName);
        Edit1 = new Edit(this, QStringLiteral("Edit1"));
        PortPanel = new Panel(this, portPanelName);
        PortPanel->setCaption(port);
    }

    // Appends a grid row; logged rows read "TRUE" in the log-flag column.
    int addRow(const QString& name, const QString& value, const QString& units = QStringLiteral("\u00B0C"),
               bool logged = true, int flagColumn = 5)
    {
        // The count before growing is the index of the new row: a count of 1 gives row 1 and
        // leaves a count of 2.
        const int row = StringGrid1->rowCount();
        StringGrid1->setRowCount(row + 1);
        StringGrid1->setCell(0, row, name);
        StringGrid1->setCell(1, row, value);
        StringGrid1->setCell(2, row, units);
        StringGrid1->setCell(3, row, QStringLiteral("10:00:0%1").arg(row));
        StringGrid1->setCell(4, row, QStringLiteral("14/12/2026"));
        // Written last, so a flagColumn from 0 to 4 would replace one of the cells set above.
        StringGrid1->setCell(flagColumn, row, logged ? QStringLiteral("TRUE") : QStringLiteral("FALSE"));
        return row;
    }

    void Button8Click(QObject* sender) override
    {
        if (deleteOnSend) {
            // As a window closed and freed while its send waits.
            delete this;
            // Members such as sends and Edit1 went with the object, so nothing below may run; a
            // send that ends this way is not counted.
            return;
        }
        ++sends;
        sentTexts << Edit1->text();
        lastSender = sender;
        if (onSend)
            onSend();
    }

    StringGrid* StringGrid1;
    Label* CurrentRowLabel;
    Edit* Edit1;
    Panel* PortPanel;
    int sends = 0;
    bool deleteOnSend = false;
    QStringList sentTexts;
    QObject* lastSender = nullptr;
    // Called after the counters, text and sender are stored, so the callback already sees the
    // current send; skipped while empty.
    std::function<void()> onSend;
};

inline void fillTextTables()
{
    InitTextTablesWithoutTranslations();
}

// A frame with the components the datalogger reads of it, and a datalogger in it.
class DataloggerTest : public ProgramTest {
protected:
    void SetUp() override
    {
        ProgramTest::SetUp();
        // Has to come before the tips button is made, whose caption is taken from DynamicCaptions.
        fillTextTables();
        registerFakeClasses();
        AppClosing = false;
        LinkEnabled = false;
        // Differs from the 25.0 expected after construction, so a test can tell that the
        // datalogger wrote it.
        CurrentSetpoint = 0;
        frame = std::make_unique<MdiFrame>(QStringLiteral("TMainForm"));
        frame->setBounds(0, 0, 1200, 800);
        toolBar = new Panel(frame.get(), QStringLiteral("Panel2"));
        toolBar->setAlign(Align::Top);
        toolBar->setHeight(34);
        statusPanel = new Panel(frame.get(), QStringLiteral("Panel7"));
        statusPanel->setAlign(Align::Bottom);
        statusPanel->setHeight(26);
        tipsButton = new ToolButton(toolBar, QStringLiteral("ToolButton2"));
        tipsButton->setCaption(DynamicCaptions[4].current);
    }

    void TearDown() override
    {
        // The frame goes while the two flags still hold what the test left in them; they are
        // cleared afterwards so the next test doesn't inherit them.
        frame.reset();
        AppClosing = false;
        LinkEnabled = false;
    }

    // The choosers are set after the constructor has run and capture this fixture. A second call
    // replaces the pointer without deleting the earlier window, so tests that build several delete
    // each one first.
    TDataloggerWindow* makeDatalogger()
    {
        datalogger = new TDataloggerWindow;
        datalogger->decimalsChooser = [this](const QString& text, const QStringList& patterns,
                                             const QString& current) -> std::optional<QString> {
            decimalsBoxes << DecimalsBox{text, patterns, current};
            return decimalsAnswer;
        };
        datalogger->colourChooser = [this](const QColor&) { return colourAnswer; };
        return datalogger;
    }

    FakeInstrumentWindow* window(const QString& className, int tag, const QString& port = QStringLiteral("COM3"),
                                 const QString& labelName = QStringLiteral("Label196"))
    {
        return new FakeInstrumentWindow(className, tag, port, labelName);
    }

    QString cell(int col, int row) const { return datalogger->DataGrid->cells(col, row); }
    QStringList column(int col) const
    {
        QStringList texts;
        // Bounded by the channel count and not by rowCount, because a grid without channels still
        // has a blank row 1; with 0 channels the list is empty.
        for (int row = 1; row <= datalogger->liveChannelCount(); ++row)
            texts << cell(col, row);
        return texts;
    }

    struct DecimalsBox {
        QString text;
        QStringList patterns;
        QString current;
    };
    QList<DecimalsBox> decimalsBoxes;
    std::optional<QString> decimalsAnswer;
    std::optional<QColor> colourAnswer;

    std::unique_ptr<MdiFrame> frame;
    Panel* toolBar = nullptr;
    Panel* statusPanel = nullptr;
    ToolButton* tipsButton = nullptr;
    TDataloggerWindow* datalogger = nullptr;
};
