#include "devices/readouts/universal_window.h"

#include "devices/common/transports/port_open_failures.h"
#include "devices/window_class_registration.h"
#include "forms/button.h"
#include "forms/check_box.h"
#include "forms/combo_box.h"
#include "forms/edit.h"
#include "forms/group_box.h"
#include "forms/image.h"
#include "forms/label.h"
#include "forms/memo.h"
#include "forms/notebook.h"
#include "forms/notebook_page.h"
#include "forms/panel.h"
#include "forms/radio_button.h"
#include "forms/string_grid.h"
#include "forms/timer.h"
#include "platform/app_paths.h"
#include "platform/clock.h"
#include "platform/dialogs.h"
#include "platform/file_access.h"
#include "platform/number_text.h"
#include "platform/records.h"
#include "services/text_tables.h"

#include <QFileInfo>
#include <QPainter>
#include <QPointer>
#include <QTextCursor>
#include <algorithm>
#include <memory>
#include <utility>

using namespace UniversalProtocol;

namespace {

const QString PortSettingsPage = QStringLiteral("Port Settings");
const QString StringsPage = QStringLiteral("Strings");
const QString DataSettingsPage = QStringLiteral("Data Settings");
const QString GridPage = QStringLiteral("Interface");

const QStringList baudRates = {"1200", "2400", "4800", "9600", "19200"};
const QStringList dataBitChoices = {"7", "8"};
// The parity choices and their codes in the setup file.
const QStringList parityChoices = {"Even", "Odd", "None"};
const quint8 parityCodes[] = {SerialSetupRecord::EvenParity, SerialSetupRecord::OddParity,
                              SerialSetupRecord::NoParity};
const char parityLetters[] = {'E', 'O', 'N'};
const QStringList stopBitChoices = {"1", "1.5", "2"};
const QStringList repeatDelays = {"None", "0.5 sec", "1 sec", "2 sec", "5 sec", "10 sec"};
const qint64 repeatDelayMsOf[] = {0, 500, 1000, 2000, 5000, 10000};

constexpr int listLineLength = 20;   // typing on past this column starts a new line
constexpr int listLinesTyped = 20;   // no character is typed below this many lines
constexpr int driverQueueBytes = 2048;
constexpr qint64 largestSetupFile = 1024 * 1024;

const QString SetupFilter = QStringLiteral("Interface Config File (*.cfg)");

QStringList fileLines(const QByteArray& bytes)
{
    QStringList lines = fromWindows1252(bytes).split(QLatin1Char('\n'));
    for (QString& line : lines)
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

InstrumentFrameNames universalNames()
{
    InstrumentFrameNames n;
    n.portPanel = QStringLiteral("Panel4");
    // The window's own buttons switch its pages; the pattern's bar buttons are not there.
    n.startButton.clear();
    n.interfaceButton.clear();
    n.graphButton.clear();
    n.removeButton.clear();
    // The reading grid has its page of its own; the traffic log and the current-row
    // label stand on the strings page, built by the window.
    n.interfacePage.clear();
    n.dataPage = GridPage;
    n.graphPage.clear();
    n.dropSetpointControls();
    n.log.clear();
    n.diagnosticsPanel.clear();
    n.diagnosticLabels.clear();
    n.currentRowLabel.clear();
    n.markerImage = QStringLiteral("Image2");
    n.tickImage = QStringLiteral("Image4");
    n.setImage.clear();
    n.pollTimer = QStringLiteral("Timer1");
    return n;
}

template <class T>
T* placed(T* component, int left, int top, int width, int height)
{
    component->setBounds(left, top, width, height);
    return component;
}

Label* labelAt(QWidget* parent, const QString& name, const QString& text, int left, int top)
{
    auto* label = new Label(parent, name);
    label->setCaption(text);
    label->setLeft(left);
    label->setTop(top);
    return label;
}

ComboBox* choiceBox(QWidget* parent, const QString& name, const QStringList& items, int left, int top, int width)
{
    auto* box = placed(new ComboBox(parent, name), left, top, width, 21);
    box->setStyle(ComboStyle::DropDownList);
    box->setItems(items);
    box->setItemIndex(0);
    return box;
}

} // namespace

TUniversalWindow::TUniversalWindow()
    : InstrumentWindow(QStringLiteral("TUniversalWindow"), universalNames())
{
    Panel2 = titlePanel;
    Panel3 = bar;
    Panel4 = portPanel;
    Notebook1 = notebook;
    StringGrid1 = grid;
    Image2 = markerImage;
    Image4 = tickImage;
    Timer1 = pollTimer;
    Timer1->setInterval(100);
    Timer2 = addOwnTimer(QStringLiteral("Timer2"), 200, [this] { Timer2Timer(); });

    modelTitle_ = QStringLiteral("Universal Serial Interface");
    titleNamesPage_ = false;
    Panel2->setCaption(modelTitle_);
    Panel4->onClick = nullptr;
    setpointPolicy_.kind = SetpointPolicy::Kind::None;
    // Whatever is still queued either way belongs to no send of this one.
    sendStyle_ = {.eachByte = true, .purgeBefore = true};
    tipsMode_ = TipsMode::None;
    trendEvery_ = 0;
    gridStyle_.markerColumn = 5;
    gridStyle_.tickColumn = 6;
    gridStyle_.setpointCell = false;
    watchdog().setTimeoutMs(replyTimeoutMs);
    // Only with Repeat is a silent instrument given up on, which the window's tick decides.
    watchdogPolicy_.action = TimeoutAction::None;
    // An answer says nothing of the string it answers, and of the instrument the window
    // knows only its own time-out. After the time-out the next string waits as long again,
    // then twice as long and the usual wait beyond that, for the answer given up on: one up
    // to three times the time-out late (and a fifth more) is filed in its own string's row,
    // never the next one's.
    matching_.lateAnswerMs = 2 * int(replyTimeoutMs) + ReplyMatching{}.lateAnswerMs;

    buildPortSettingsPage();
    buildStringsPage();
    buildDataSettingsPage();
    buildBar();
    currentRowLabel = Label196;

    CheckBox1 = new CheckBox(this, QStringLiteral("CheckBox1"));
    CheckBox1->setCaption(QStringLiteral("Listener"));
    CheckBox7 = new CheckBox(this, QStringLiteral("CheckBox7"));
    CheckBox8 = new CheckBox(this, QStringLiteral("CheckBox8"));
    // Set by setup files and the window's code only; the user never sees them.
    for (CheckBox* hidden : {CheckBox1, CheckBox7, CheckBox8})
        keepHidden(hidden);

    // What the pattern's creation does for every instrument window, then this window's own.
    Label13->setCaption(QString());
    Notebook1->setActivePage(StringsPage);
    ComboBox2->setItemIndex(int(baudRates.indexOf(QStringLiteral("9600"))));
    ComboBox4->setItemIndex(int(dataBitChoices.indexOf(QStringLiteral("8"))));
    ComboBox5->setItemIndex(int(parityChoices.indexOf(QStringLiteral("None"))));
    ComboBox6->setItemIndex(0);
    ComboBox3->setItemIndex(0);
    ComboBox1->clear();
    stringIndex_ = 0;
    rawText_.clear();
    applyTerminator();
    loadOutStrings();
    StringGrid1->setRowCount(3);
    StringGrid1->setCell(0, 1, QStringLiteral("Chan 1"));
    StringGrid1->setCell(0, 2, QStringLiteral("Chan 2"));
    const char* headers[] = {"Value", "Units", "Time", "Date"};
    for (int col = 1; col <= 4; ++col)
        StringGrid1->setCell(col, 0, QString::fromLatin1(headers[col - 1]));
    FormCreate();
}

// ---------------------------------------------------------------- pages

void TUniversalWindow::buildPortSettingsPage()
{
    NotebookPage* page = Notebook1->addPage(PortSettingsPage);
    labelAt(page, QStringLiteral("Label2"), QStringLiteral("Baud Rate"), 16, 16);
    ComboBox2 = choiceBox(page, QStringLiteral("ComboBox2"), baudRates, 100, 12, 80);
    labelAt(page, QStringLiteral("Label3"), QStringLiteral("Data Bits"), 16, 44);
    ComboBox4 = choiceBox(page, QStringLiteral("ComboBox4"), dataBitChoices, 100, 40, 80);
    labelAt(page, QStringLiteral("Label4"), QStringLiteral("Parity"), 16, 72);
    ComboBox5 = choiceBox(page, QStringLiteral("ComboBox5"), parityChoices, 100, 68, 80);
    labelAt(page, QStringLiteral("Label5"), QStringLiteral("Stop Bits"), 16, 100);
    ComboBox6 = choiceBox(page, QStringLiteral("ComboBox6"), stopBitChoices, 100, 96, 80);

    // Everything within the window's designed width.
    labelAt(page, QStringLiteral("Label6"), QStringLiteral("  ASCII Characters (decimal values)"), 196, 16);
    labelAt(page, QStringLiteral("Label7"), QStringLiteral("Before"), 200, 40);
    Memo3 = placed(new Memo(page, QStringLiteral("Memo3")), 200, 58, 90, 200);
    labelAt(page, QStringLiteral("Label8"), QStringLiteral("After"), 298, 40);
    Memo4 = placed(new Memo(page, QStringLiteral("Memo4")), 298, 58, 90, 200);
}

void TUniversalWindow::buildStringsPage()
{
    NotebookPage* page = Notebook1->addPage(StringsPage);
    labelAt(page, QStringLiteral("Label9"), QStringLiteral("Name:"), 8, 10);
    Edit1 = new Edit(page, QStringLiteral("Edit1"));
    Edit1->setGeometry(52, 6, 200, 21);
    Edit1->setMaxLength(SerialSetupRecord::nameLength);

    // Two columns within the window's designed width: the strings and their Send buttons,
    // and right of them what came in.
    labelAt(page, QStringLiteral("Label11"), QStringLiteral("Type-in string and press Send (Max 20 saved)"), 8, 36);
    Memo1 = placed(new Memo(page, QStringLiteral("Memo1")), 8, 54, 180, 110);
    Memo1->setHint(QStringLiteral("Double-click to clear"));
    Memo1->onDblClick = [this] { Memo1->lines().clear(); };
    Memo1->onKeyDown = [this](int& key, Qt::KeyboardModifiers) { listKeyDown(key); };
    Memo1->onKeyPress = [this](QChar& key) { listKeyPress(key); };
    Button2 = placed(new Button(page, QStringLiteral("Button2")), 196, 54, 60, 25);
    Button2->setCaption(QStringLiteral("Send"));
    Button2->onClick = [this] { Button2Click(); };

    labelAt(page, QStringLiteral("Label12"), QStringLiteral("Type-in or select and press Send (Max 20 saved)"), 8, 172);
    ComboBox1 = placed(new ComboBox(page, QStringLiteral("ComboBox1")), 8, 190, 180, 21);
    ComboBox1->setStyle(ComboStyle::DropDown);
    Button4 = placed(new Button(page, QStringLiteral("Button4")), 196, 188, 60, 25);
    Button4->setCaption(QStringLiteral("Send"));
    Button4->onClick = [this] { Button4Click(); };
    CheckBox2 = placed(new CheckBox(page, QStringLiteral("CheckBox2")), 8, 218, 280, 17);
    CheckBox2->setCaption(QStringLiteral("Add string to list if not already there"));
    CheckBox2->setChecked(true);
    for (Button* send : {Button2, Button4})
        send->setEnabled(false);

    labelAt(page, QStringLiteral("Label14"), QStringLiteral("Data In"), 264, 36);
    Label1 = labelAt(page, QStringLiteral("Label1"), QString(), 264, 54);
    Label10 = labelAt(page, QStringLiteral("Label10"), QString(), 264, 72);
    Label13 = labelAt(page, QStringLiteral("Label13"), QString(), 264, 96);
    Label196 = labelAt(page, QStringLiteral("Label196"), QString(), 264, 116);

    Memo2 = placed(new Memo(page, QStringLiteral("Memo2")), 8, 242, 186, 136);
    Memo5 = placed(new Memo(page, QStringLiteral("Memo5")), 202, 242, 186, 136);
    for (Memo* view : {Memo2, Memo5}) {
        view->setReadOnly(true);
        view->setWordWrap(false);
        view->setHint(QStringLiteral("Double-click to clear"));
        view->onDblClick = [this] { clearReceived(); };
    }
}

void TUniversalWindow::buildDataSettingsPage()
{
    NotebookPage* page = Notebook1->addPage(DataSettingsPage);
    auto* terminators = placed(new GroupBox(page, QStringLiteral("GroupBox1")), 8, 8, 170, 150);
    terminators->setCaption(QStringLiteral("Message Terminators (Stage 1)"));
    const auto radio = [](QWidget* parent, const QString& name, const QString& text, int top) {
        auto* button = placed(new RadioButton(parent, name), 12, top, 150, 17);
        button->setCaption(text);
        return button;
    };
    RadioButton15 = radio(terminators, QStringLiteral("RadioButton15"), QStringLiteral("None"), 22);
    RadioButton10 = radio(terminators, QStringLiteral("RadioButton10"), QStringLiteral("<CR>"), 46);
    RadioButton11 = radio(terminators, QStringLiteral("RadioButton11"), QStringLiteral("<LF>"), 70);
    RadioButton12 = radio(terminators, QStringLiteral("RadioButton12"), QStringLiteral("<CR><LF>"), 94);
    RadioButton13 = radio(terminators, QStringLiteral("RadioButton13"), QStringLiteral("<LF><CR>"), 118);
    RadioButton11->setChecked(true);

    auto* characters = placed(new GroupBox(page, QStringLiteral("GroupBox2")), 184, 8, 204, 150);
    characters->setCaption(QStringLiteral("Characters to Include (Stage 2)"));
    RadioButton16 = radio(characters, QStringLiteral("RadioButton16"), QStringLiteral("Include all characters"), 22);
    RadioButton17 = radio(characters, QStringLiteral("RadioButton17"),
                          QStringLiteral("Numeric (\"0\"..\"9\", \"+\", \"-\",\".\")"), 46);
    RadioButton17->setBounds(12, 46, 186, 17);
    RadioButton17->setChecked(true);
    CheckBox4 = placed(new CheckBox(characters, QStringLiteral("CheckBox4")), 32, 70, 40, 17);
    CheckBox4->setCaption(QStringLiteral("E"));
    CheckBox5 = placed(new CheckBox(characters, QStringLiteral("CheckBox5")), 80, 70, 40, 17);
    CheckBox5->setCaption(QStringLiteral("e"));
    // The note is wider than the box it explains, so it wraps inside it.
    auto* note = labelAt(characters, QStringLiteral("Label15"),
                         QStringLiteral("Note: termination characters (if any) will always be excluded"), 12, 100);
    note->setAutoSize(false);
    note->setWordWrap(true);
    note->setGeometry(12, 94, 186, 52);

    auto* separator = placed(new GroupBox(page, QStringLiteral("GroupBox3")), 8, 166, 380, 50);
    separator->setCaption(QStringLiteral("Decimal Separator"));
    CheckBox6 = placed(new CheckBox(separator, QStringLiteral("CheckBox6")), 12, 22, 260, 17);
    CheckBox6->setCaption(QStringLiteral("Change \".\" to Local Decimal Separator"));

    CheckBox3 = placed(new CheckBox(page, QStringLiteral("CheckBox3")), 8, 230, 80, 17);
    CheckBox3->setCaption(QStringLiteral("Repeat"));
    labelAt(page, QStringLiteral("Label16"), QStringLiteral("Repeat Delay:"), 100, 231);
    ComboBox3 = choiceBox(page, QStringLiteral("ComboBox3"), repeatDelays, 184, 227, 80);
}

void TUniversalWindow::buildBar()
{
    const auto barButton = [this](const QString& name, const QString& text, int left, int top) {
        auto* button = placed(new Button(Panel3, name), left, top, 92, 25);
        button->setCaption(text);
        return button;
    };
    Button1 = barButton(QStringLiteral("Button1"), QStringLiteral("Open Port"), 156, 8);
    Button9 = barButton(QStringLiteral("Button9"), QStringLiteral("Load Setup"), 256, 8);
    Button9->setHint(QStringLiteral("Hold down SHIFT key to Load default setup"));
    Button10 = barButton(QStringLiteral("Button10"), QStringLiteral("Save Setup"), 356, 8);
    Button10->setHint(QStringLiteral("Hold down SHIFT key to Save as default setup"));
    Button5 = barButton(QStringLiteral("Button5"), QStringLiteral("Port Settings"), 8, 42);
    Button6 = barButton(QStringLiteral("Button6"), QStringLiteral("Strings"), 106, 42);
    Button7 = barButton(QStringLiteral("Button7"), QStringLiteral("Data Settings"), 204, 42);
    Button8 = barButton(QStringLiteral("Button8"), QStringLiteral("Interface"), 302, 42);

    Button1->onClick = [this] { Button1Click(); };
    Button5->onClick = [this] { Button5Click(); };
    Button6->onClick = [this] { Button6Click(); };
    Button7->onClick = [this] { Button7Click(); };
    Button8->onClick = [this] { Button8Click(Button8); };
    Button9->onMouseUp = [this](Qt::MouseButton b, Qt::KeyboardModifiers s, int, int) { Button9MouseUp(b, s); };
    Button10->onMouseUp = [this](Qt::MouseButton b, Qt::KeyboardModifiers s, int, int) { Button10MouseUp(b, s); };
}

void TUniversalWindow::loadOutStrings()
{
    const FileContents file = readRegularFile(besideExecutable(QStringLiteral("outstrings.txt")), SettingsFileMaxSize);
    if (!file.ok())
        return;
    ComboBox1->addItems(fileLines(file.bytes));
    if (ComboBox1->count() > 0)
        ComboBox1->setItemIndex(0);
}

void TUniversalWindow::Button5Click() { Notebook1->setActivePage(PortSettingsPage); }
void TUniversalWindow::Button6Click() { Notebook1->setActivePage(StringsPage); }
void TUniversalWindow::Button7Click() { Notebook1->setActivePage(DataSettingsPage); }

void TUniversalWindow::Button8Click(QObject* sender)
{
    Q_UNUSED(sender);
    Notebook1->setActivePage(GridPage);
}

void TUniversalWindow::Button9MouseUp(Qt::MouseButton button, Qt::KeyboardModifiers shift)
{
    if (button == Qt::LeftButton)
        LoadSerialSetup(shift.testFlag(Qt::ShiftModifier));
}

void TUniversalWindow::Button10MouseUp(Qt::MouseButton button, Qt::KeyboardModifiers shift)
{
    if (button == Qt::LeftButton)
        SaveSerialSetup(shift.testFlag(Qt::ShiftModifier));
}

QStringList TUniversalWindow::listLines() const
{
    QStringList lines = Memo1->lines().toStringList();
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

void TUniversalWindow::listKeyDown(int key)
{
    // The line break still goes in after the send.
    if (key == Qt::Key_Return || key == Qt::Key_Enter)
        Button2Click();
}

void TUniversalWindow::listKeyPress(QChar& key)
{
    if (key.unicode() < 32)
        return;
    const QTextCursor caret = Memo1->textCursor();
    if (caret.blockNumber() >= listLinesTyped) {
        key = QChar();
    } else if (caret.positionInBlock() >= listLineLength) {
        key = QChar();
        Memo1->insertPlainText(QStringLiteral("\n"));
    }
}

// ---------------------------------------------------------------- grid

void TUniversalWindow::gridDrawCell(int col, int row, const QRect& rect, GridDrawState state, QPainter& painter)
{
    Q_UNUSED(state);
    if (row < 1 || (col != 5 && col != 6))
        return;
    painter.fillRect(rect, painter.brush());
    if (col == 5 && currentRow() == row)
        painter.drawPixmap(rect.left() + 1, rect.top(), Image2->picture());
    else if (col == 6)
        painter.drawPixmap(rect.left() + 1, rect.top(), Image4->picture());
}

// ---------------------------------------------------------------- port

LineSettings TUniversalWindow::chosenLineSettings() const
{
    LineSettings line;
    line.baud = ComboBox2->text().toInt();
    line.dataBits = ComboBox4->text().toInt();
    line.parity = parityLetters[std::clamp(ComboBox5->itemIndex(), 0, 2)];
    // A line has one or two stop bits here: one and a half is applied as two.
    line.stopBits = ComboBox6->itemIndex() == 0 ? 1 : 2;
    return line;
}

void TUniversalWindow::Button1Click()
{
    for (Button* send : {Button2, Button4})
        send->setEnabled(false);
    // The string awaited is given up on, and whatever waited to go out is dropped; an
    // answer to a string sent before is never filed from now on, however late it comes.
    session().endAllAsked();
    SerialPort& line = port();
    const bool opened = line.open(Panel4->caption()) && line.configure(chosenLineSettings());
    setRunning(opened);
    if (!opened) {
        line.close();
        addLogLine(PortOpenFailures::logLine(Panel4->caption(), line));
        if (PortOpenFailures::boxDue(Panel4->caption()))
            dialogs().information(PortOpenFailures::boxText(MessageTexts[14].current, Panel4->caption(), line));
        return;
    }
    line.setRts(true);
    line.setDtr(true);
    line.setQueueSizes(driverQueueBytes, driverQueueBytes);
    rawText_.clear();
    rawShown_ = false;
    // What the freshly opened line holds answers nothing asked now, unless it is owed.
    session().dropUnasked();
    for (Button* send : {Button2, Button4})
        send->setEnabled(true);
}

// ---------------------------------------------------------------- sending

void TUniversalWindow::markListSent(bool list)
{
    CheckBox7->setChecked(list);
    CheckBox8->setChecked(!list);
}

void TUniversalWindow::Button2Click()
{
    const QStringList lines = listLines();
    if (!lines.isEmpty()) {
        StringGrid1->setRowCount(int(lines.size()) + 1);
        for (int row = 1; row <= lines.size(); ++row) {
            StringGrid1->setCell(0, row, QStringLiteral("Chan ") + QString::number(row));
            StringGrid1->setCell(5, row, QStringLiteral("TRUE"));
        }
    }
    markListSent(true);
    stringIndex_ = 0;
    SendListString();
}

void TUniversalWindow::Button4Click()
{
    markListSent(false);
    SendComboString(true);
}

bool TUniversalWindow::SendListString()
{
    markListSent(true);
    const QStringList lines = listLines();
    return sendString(stringIndex_ < lines.size() ? lines.at(stringIndex_) : QString());
}

bool TUniversalWindow::SendComboString(bool addToItems)
{
    const QString text = ComboBox1->text();
    if (text.size() > longestString) {
        refuseString(text);
        return false;
    }
    if (addToItems && CheckBox2->checked() && !ComboBox1->items().contains(text))
        ComboBox1->addItem(text);
    return sendString(text);
}

void TUniversalWindow::refuseString(const QString& text)
{
    // Once for each text: a repeat or listener cycle must not stack boxes.
    if (text == refusedString_)
        return;
    refusedString_ = text;
    dialogs().information(QStringLiteral("The string is longer than %1 characters and is not sent.")
                              .arg(longestString));
}

void TUniversalWindow::reportOutOfRange(const QStringList& values, const QString& what)
{
    if (values.isEmpty() || values == reportedOutOfRange_) {
        reportedOutOfRange_ = values;
        return;
    }
    reportedOutOfRange_ = values;
    dialogs().information(QStringLiteral("\"Before\" and \"After\" values must be 0 to 255; not %1: %2")
                              .arg(what, values.join(QStringLiteral(", "))));
}

bool TUniversalWindow::sendString(const QString& text)
{
    if (text.size() > longestString) {
        refuseString(text);
        return false;
    }
    refusedString_.clear();
    SerialPort& line = port();
    if (!line.isOpen())
        return false;
    const ByteValues before = byteValues(Memo3->lines().toStringList());
    const ByteValues after = byteValues(Memo4->lines().toStringList());
    QPointer<TUniversalWindow> alive(this);
    reportOutOfRange(before.outOfRange + after.outOfRange, QStringLiteral("sent"));
    if (!alive || !line.isOpen())
        return false;
    // While the answer to a string given up on may still come, this one waits: that answer
    // is never taken for this string's. A string sent meanwhile takes its place, so one
    // string goes out once the answer came, as when the instrument answered in time.
    const int row = stringIndex_ + 1;
    const int asked = ++stringsAsked_;
    session().afterLateAnswer([this, text, before = before.bytes, after = after.bytes, row, asked] {
        if (asked == stringsAsked_)
            writeString(text, before, after, row);
    });
    return true;
}

void TUniversalWindow::writeString(const QString& text, const QByteArray& before, const QByteArray& after, int row)
{
    // What a repeat delay was counting towards is superseded by this send.
    Timer2->setEnabled(false);
    Label13->setCaption(QString());
    logReceived();

    const QByteArray string = toWindows1252(text);
    const QString codes = codesText(before) + codesText(string);
    // Without Repeat nothing more goes out, and every further reply the instrument gives takes
    // the next row: the string's answer is all it says until the next send. The first of
    // its lines goes into the string's row, each one after it into the row after the last.
    const bool severalLines = !CheckBox3->checked();
    const auto firstFiled = std::make_shared<bool>(false);
    const auto file = [this, row, firstFiled](const QString& reply) {
        const bool rest = *firstFiled;
        // A line after the answer that holds nothing of a reading takes no row either.
        if (rest && !replyFitsRequest({}, reply))
            return;
        *firstFiled = true;
        fileReply(reply, rest ? stringIndex_ + 1 : row);
        advanceStringIndex();
        replied_ = true;
    };
    // Its answer after the time-out: the string index moved on at the time-out already.
    const auto fileLate = [this, row](const QString& reply) {
        fileReply(reply, row);
        handOverReadings();
    };
    if (!session().ask({.bytes = before + string + after, .handler = file, .lateHandler = fileLate,
                        .severalLines = severalLines}))
        return;
    if (!codes.isEmpty()) {
        addLogLine(QStringLiteral("OUT: ") + text);
        addLogLine(codes);
    }

    Button2->setEnabled(false);
    Timer1->setEnabled(true);
}

void TUniversalWindow::sendFromLastSource()
{
    if (CheckBox7->checked())
        SendListString();
    else if (CheckBox8->checked())
        SendComboString(false);
}

// ---------------------------------------------------------------- reading

void TUniversalWindow::addLogLine(const QString& line)
{
    Memo2->lines().add(line);
}

void TUniversalWindow::clearReceived()
{
    rawText_.clear();
    rawShown_ = false;
    Memo2->lines().clear();
    Memo5->lines().clear();
}

void TUniversalWindow::appendRaw(const QByteArray& bytes)
{
    rawText_ += bytes;
    // The newest text is kept: the oldest goes first.
    if (rawText_.size() > rawTextCapacity)
        rawText_.remove(0, rawText_.size() - rawTextCapacity);
    rawShown_ = false;
}

UniversalProtocol::Terminator TUniversalWindow::terminatorChoice() const
{
    if (RadioButton15->checked())
        return Terminator::None;
    if (RadioButton10->checked())
        return Terminator::CR;
    if (RadioButton12->checked())
        return Terminator::CRLF;
    if (RadioButton13->checked())
        return Terminator::LFCR;
    return Terminator::LF;
}

void TUniversalWindow::applyTerminator()
{
    const char terminator = terminatorByte(terminatorChoice());
    ReplyFraming& framing = receiveBuffer();
    if (framing.lineFraming().terminator == terminator && framing.lineFraming().trimmedAtEnd == 0)
        return;
    // The reply keeps its terminator; a line longer than the line buffer is dropped up to
    // and with its terminator.
    setFraming({.terminator = terminator,
                .clearAbove = lineBufferCapacity - 1,
                .clearBeforeStoring = true,
                .dropsWholeLongLine = true,
                .trimmedAtEnd = 0});
}

bool TUniversalWindow::byteRead(char byte)
{
    const Terminator choice = terminatorChoice();
    received_ += receivedText(QByteArray(1, byte));
    appendRaw(QByteArray(1, byte));
    if (byte == terminatorByte(choice))
        appendRaw(rawLineBreakAfter(choice));
    return true;
}

void TUniversalWindow::logReceived()
{
    if (!received_.isEmpty())
        addLogLine(QStringLiteral("IN: ") + std::exchange(received_, QString()));
}

void TUniversalWindow::fileReply(const QString& text, int row)
{
    const QByteArray reply = toWindows1252(text);
    const char terminator = terminatorByte(terminatorChoice());
    Label1->setCaption(fromWindows1252(shownReply(reply, terminator)));
    const CharacterFilter filter{RadioButton16->checked(), CheckBox4->checked(), CheckBox5->checked()};
    QString reading = fromWindows1252(readingBytes(reply, terminator, filter));
    if (CheckBox6->checked())
        reading = withDecimalSeparator(reading, localeFormats().decimalSeparator);
    Label10->setCaption(reading);
    storeReading(row, reading);
}

void TUniversalWindow::parseReply(int step, const QString& reply)
{
    // Every string goes out with the handler that files its answer: nothing else is filed.
    Q_UNUSED(step);
    Q_UNUSED(reply);
}

bool TUniversalWindow::replyFitsRequest(const QByteArray& request, const QString& reply) const
{
    Q_UNUSED(request);
    // A line that holds nothing the reading is made of (line noise, a lone line end, a stray
    // byte, a word echoed back) answers no string: taken for the answer, it would push the
    // answer itself, and every answer after it, into the next string's row.
    const QByteArray bytes = toWindows1252(reply);
    const char terminator = terminatorByte(terminatorChoice());
    const CharacterFilter filter{RadioButton16->checked(), CheckBox4->checked(), CheckBox5->checked()};
    return !shownReply(bytes, terminator).isEmpty() && !readingBytes(bytes, terminator, filter).isEmpty();
}

void TUniversalWindow::advanceStringIndex()
{
    ++stringIndex_;
    if (stringIndex_ >= listLines().size())
        stringIndex_ = 0;
}

void TUniversalWindow::Timer1Timer()
{
    // A box shown from inside a tick runs timers; a nested tick would read into the
    // reply this one is working on.
    if (reading_)
        return;
    QPointer<TUniversalWindow> alive(this);
    reading_ = true;
    if (Memo2->lines().count() > logLineLimit || Memo4->lines().count() > logLineLimit)
        clearReceived();

    if (port().isOpen())
        Button2->setEnabled(true);
    applyTerminator();
    replied_ = false;
    // The session reads what waits, shows it byte by byte (byteRead) and files each
    // complete reply in the row of the string it answers.
    session().tick();
    if (!alive)
        return;
    logReceived();
    if (!rawShown_) {
        Memo5->setText(fromWindows1252(rawText_));
        rawShown_ = true;
    }
    session().dropLongPart(longestIncompleteReply);

    // A string that went out in this tick (the one that waited for a late answer) is
    // already the next one.
    if (replied_ && !session().awaitingReply())
        repeatAfterReply();
    else if (CheckBox3->checked() && session().awaitingReply() && watchdog().expired())
        silenceTimedOut();
    if (alive)
        reading_ = false;
}

void TUniversalWindow::repeatAfterReply()
{
    if (CheckBox3->checked()) {
        if (repeatDelayMs() == 0) {
            sendFromLastSource();
        } else {
            repeatStartMs_ = Clock::monotonicMs();
            Timer2->setEnabled(true);
        }
    } else if (CheckBox1->checked()) {
        Button2Click();
    }
}

void TUniversalWindow::silenceTimedOut()
{
    const double now = Clock::now();
    addLogLine(QStringLiteral("Restarted: ") + timeText(now));
    // Readings that stopped coming must not look live to a running test.
    for (int row = 1; row < StringGrid1->rowCount(); ++row) {
        StringGrid1->setCell(1, row, QStringLiteral("-1000"));
        StringGrid1->setCell(3, row, timeText(now));
        StringGrid1->setCell(4, row, dateText(now));
    }
    // Its answer may still come: it is owed, filed in its own row, and the next string
    // goes out once it came or can no longer come.
    session().endInFlight();
    if (!handOverReadings())
        return;
    advanceStringIndex();
    sendFromLastSource();
}

qint64 TUniversalWindow::repeatDelayMs() const
{
    const int item = ComboBox3->itemIndex();
    return item >= 0 && item < int(std::size(repeatDelayMsOf)) ? repeatDelayMsOf[item] : 0;
}

void TUniversalWindow::Timer2Timer()
{
    const qint64 remaining = repeatStartMs_ + repeatDelayMs() - Clock::monotonicMs();
    Label13->setCaption(formatNumber(QStringLiteral("0.00"), double(std::max<qint64>(remaining, 0)) / 1000.0));
    if (remaining > 0)
        return;
    Timer2->setEnabled(false);
    sendFromLastSource();
    Label13->setCaption(QString());
}

// ---------------------------------------------------------------- setup file

QString TUniversalWindow::defaultSetupPath()
{
    return besideExecutable(QStringLiteral("Coms.cfg"));
}

SerialSetupRecord TUniversalWindow::setupRecord()
{
    SerialSetupRecord setup;
    const LineSettings line = chosenLineSettings();
    setup.baudRate = line.baud;
    setup.dataBits = quint8(line.dataBits);
    setup.parity = parityCodes[std::clamp(ComboBox5->itemIndex(), 0, 2)];
    setup.stopBits = quint8(std::clamp(ComboBox6->itemIndex(), 0, 2));
    setup.name = Edit1->text();

    const ByteValues before = byteValues(Memo3->lines().toStringList());
    const ByteValues after = byteValues(Memo4->lines().toStringList());
    // Unused slots stay 0.
    std::copy_n(before.bytes.cbegin(), std::min<qsizetype>(before.bytes.size(), SerialSetupRecord::byteSlots),
                setup.beforeBytes.begin());
    std::copy_n(after.bytes.cbegin(), std::min<qsizetype>(after.bytes.size(), SerialSetupRecord::byteSlots),
                setup.afterBytes.begin());
    reportedOutOfRange_.clear();
    reportOutOfRange(before.outOfRange + after.outOfRange, QStringLiteral("saved"));

    setup.terminator = qint32(terminatorChoice());
    setup.includeUpperE = CheckBox4->checked();
    setup.includeLowerE = CheckBox5->checked();
    setup.localDecimalSeparator = CheckBox6->checked();
    const QStringList lines = listLines();
    const QStringList items = ComboBox1->items();
    for (int i = 0; i < SerialSetupRecord::stringSlots; ++i) {
        setup.listStrings[std::size_t(i)] = lines.value(i);
        setup.singleStrings[std::size_t(i)] = items.value(i);
    }
    setup.repeat = CheckBox3->checked();
    setup.listener = CheckBox1->checked();
    setup.repeatDelay = ComboBox3->itemIndex();
    return setup;
}

void TUniversalWindow::applySetupRecord(const SerialSetupRecord& setup)
{
    // A value that matches no choice leaves that choice as it was.
    const auto choose = [](ComboBox* box, qsizetype item) {
        if (item >= 0 && item < box->count())
            box->setItemIndex(int(item));
    };
    choose(ComboBox2, baudRates.indexOf(QString::number(setup.baudRate)));
    choose(ComboBox4, dataBitChoices.indexOf(QString::number(setup.dataBits)));
    choose(ComboBox5, std::find(std::begin(parityCodes), std::end(parityCodes), setup.parity) - std::begin(parityCodes));
    choose(ComboBox6, setup.stopBits);
    Edit1->setText(setup.name);

    QStringList before;
    QStringList after;
    for (int i = 0; i < SerialSetupRecord::byteSlots; ++i) {
        if (const quint8 value = setup.beforeBytes[std::size_t(i)])
            before << QString::number(value);
        if (const quint8 value = setup.afterBytes[std::size_t(i)])
            after << QString::number(value);
    }
    Memo3->lines().setStrings(before);
    Memo4->lines().setStrings(after);

    RadioButton* const terminators[] = {RadioButton15, RadioButton10, RadioButton11, RadioButton12, RadioButton13};
    if (setup.terminator >= 0 && setup.terminator < terminatorChoices)
        terminators[setup.terminator]->setChecked(true);
    CheckBox4->setChecked(setup.includeUpperE);
    CheckBox5->setChecked(setup.includeLowerE);
    CheckBox6->setChecked(setup.localDecimalSeparator);

    QStringList lines;
    QStringList items;
    for (int i = 0; i < SerialSetupRecord::stringSlots; ++i) {
        if (!setup.listStrings[std::size_t(i)].isEmpty())
            lines << setup.listStrings[std::size_t(i)];
        if (!setup.singleStrings[std::size_t(i)].isEmpty())
            items << setup.singleStrings[std::size_t(i)];
    }
    Memo1->lines().setStrings(lines);
    ComboBox1->clear();
    ComboBox1->addItems(items);
    if (!items.isEmpty())
        ComboBox1->setItemIndex(0);

    CheckBox3->setChecked(setup.repeat);
    CheckBox1->setChecked(setup.listener);
    choose(ComboBox3, setup.repeatDelay);
}

void TUniversalWindow::SaveSerialSetup(bool defaultFile)
{
    QString path = defaultSetupPath();
    if (defaultFile) {
        if (QFileInfo::exists(path) && !dialogs().confirm(QStringLiteral("Overwrite existing default interface ?")))
            return;
    } else {
        const std::optional<QString> chosen =
            dialogs().saveFile(QStringLiteral("Save Setup"), executableFolder(), SetupFilter, QStringLiteral("cfg"));
        if (!chosen)
            return;
        path = *chosen;
    }
    const QByteArray bytes = writeSerialSetupRecord(setupRecord());
    if (!writeWholeFile(path, bytes))
        dialogs().information(QStringLiteral("Cannot save port settings file"));
}

void TUniversalWindow::LoadSerialSetup(bool defaultFile)
{
    QString path = defaultSetupPath();
    if (!defaultFile) {
        const std::optional<QString> chosen =
            dialogs().openFile(QStringLiteral("Load Setup"), executableFolder(), SetupFilter);
        if (!chosen)
            return;
        path = *chosen;
    }
    if (!QFileInfo::exists(path))
        return;
    const FileContents file = readRegularFile(path, largestSetupFile);
    const std::optional<SerialSetupRecord> setup = file.ok() ? readSerialSetupRecord(file.bytes) : std::nullopt;
    if (!setup) {
        dialogs().information(QStringLiteral("Cannot open file"));
        return;
    }
    applySetupRecord(*setup);
}

REGISTER_WINDOW_CLASS(TUniversalWindow)
