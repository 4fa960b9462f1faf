#include "devices/baths/fluke9173_window.h"

#include "devices/check_box_flags.h"
#include "devices/window_class_registration.h"
#include "forms/forms.h"
#include "platform/clock.h"
#include "platform/number_text.h"

namespace {

constexpr int referenceStep = 2;
constexpr int referenceRow = 3;

FlukeWellProfile fluke9173Profile()
{
    using FlukeWellProtocol::ValueRule;
    FlukeWellProfile p;
    p.className = QStringLiteral("TFluke9173Window");
    p.title = QStringLiteral("Fluke 9173 Field Metrology Well");
    p.modelTitle = QStringLiteral("Fluke Dry Well");
    p.baud = 9600;
    p.lineLabel = QStringLiteral("Label4");
    p.steps = {{"s\r", ValueRule::LetterOrWhole}, {"t\r", ValueRule::LetterOrWhole}, {"READ?\r", ValueRule::LetterOrWhole}};
    p.advance = StepAdvance::BeforeSend;
    p.pauseAfterReplyMs = 500;
    p.setpoint = {.prefix = "s ", .end = "\r", .waitMs = 500, .purged = true, .logPrefix = QStringLiteral("Setting: ")};
    p.log = {.commands = TrafficLogStyle::Commands::Plain, .commandPrefix = QStringLiteral("OUT: "),
             .replies = TrafficLogStyle::Replies::Plain};
    p.grid = {.tickColumn = 6, .markerColumn = 5, .marker = ReadingGridStyle::Marker::PolledRow,
              .flagColumn = 6, .flagTextColumn = 5, .clickTogglesFlag = true, .forcedRows = {1, 2}};
    p.pageButton = {QStringLiteral("User Channels"), QStringLiteral("UserChans"), QStringLiteral(" - User Channels")};
    return p;
}

}

TFluke9173Window::TFluke9173Window() : FlukeWellWindow(fluke9173Profile())
{
    Label3 = component<Label>(QStringLiteral("Label3"));
    CheckBox1 = placed<CheckBox>(Panel3, "CheckBox1", "Reference Probe (R model)", {440, 26, 170, 15});
    CheckBox1->onClick = [this] { CheckBox1Click(); };
    NotebookPage* page = Notebook1->addPage(QStringLiteral("UserChans"));
    Label5 = placed<Label>(page, "Label5", "", {16, 8, 300, 16});
    Label6 = placed<Label>(page, "Label6", "", {16, 32, 300, 16});
    FormCreate();
}

void TFluke9173Window::CheckBox1Click()
{
    const bool rModel = CheckBox1->checked();
    StringGrid1->setRowCount(rModel ? 4 : 3);
    StringGrid1->setCell(0, 1, QStringLiteral("Setpoint"));
    StringGrid1->setCell(0, 2, QStringLiteral("Proc Var"));
    if (rModel)
        StringGrid1->setCell(0, referenceRow, QStringLiteral("Ref Sens"));
    // The trend traces the grid's data rows, and holds every row it traces.
    setTrendRows(StringGrid1->rowCount() - 1);
}

bool TFluke9173Window::stepPolled(int step) const
{
    return step != referenceStep || (CheckBox1->checked() && rowLogged(referenceRow));
}

int TFluke9173Window::dataRowsAtStart() const
{
    return CheckBox1->checked() ? 3 : 2;
}

bool TFluke9173Window::loggedAtStart(int row) const
{
    return row < referenceRow || CheckBox1->checked();
}

void TFluke9173Window::prepareStart()
{
    FlukeWellWindow::prepareStart();
    StringGrid1->setRowCount(readingRows_ + 1);
}

void TFluke9173Window::parseReply(int step, const QString& reply)
{
    // The reference row left the cycle while its answer was awaited: it is not stored
    // in a row that is gone or no longer logged.
    if (!stepPolled(step))
        return;
    FlukeWellWindow::parseReply(step, reply);
}

void TFluke9173Window::continueAfterReply()
{
    // A cycle shortened while "READ?" was awaited begins again with "t", the first
    // command of every cycle.
    if (pollStep() == referenceStep && !stepPolled(referenceStep))
        resetStep(0);
    FlukeWellWindow::continueAfterReply();
}

void TFluke9173Window::logReply(const QString& reply)
{
    const QString text = reply.endsWith(QLatin1Char('\n')) ? reply.chopped(1) : reply;
    trafficLog().add(text + QStringLiteral("   (") + timeText(Clock::now()) + QLatin1Char(')'));
}

void TFluke9173Window::gridMouseDown(Qt::MouseButton button, Qt::KeyboardModifiers shift, int x, int y)
{
    FlukeWellWindow::gridMouseDown(button, shift, x, y);
    int col = -1;
    int row = -1;
    StringGrid1->mouseToCell(x, y, &col, &row);
    // The datalogger reads the clicked row's flag, also where the row was emptied.
    if (col == gridStyle_.flagColumn && row >= 1 && row < StringGrid1->rowCount())
        StringGrid1->setCell(5, row, rowLogged(row) ? QStringLiteral("TRUE") : QStringLiteral("FALSE"));
}

REGISTER_WINDOW_CLASS(TFluke9173Window, checkBoxFlags(QStringLiteral("Fluke 9173 Well"), {QStringLiteral("CheckBox1")}))
