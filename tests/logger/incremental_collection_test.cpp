// A collection rebuilds only what changed since the one before. The same scripted run
// of many windows (real baths polling in-process lines, and windows of every kind of
// collection row changed by hand) is played twice on the program's clock: once as it
// runs, once with every collection rebuilding every row. Both must show and write the
// same after every step.

#include "datalogger_test_support.h"

#include "app/main_form.h"
#include "app/program.h"
#include "devices/baths/julabo_bath_window.h"
#include "platform/clock.h"
#include "platform/number_text.h"
#include "sim/julabo_line.h"
#include "support/started_program.h"

#include <random>

namespace {

const QString Julabo = QStringLiteral("Julabo Calibration Bath");

class LineJulabo : public TJulaboBathWindow {
public:
    LineJulabo() { useConnection(std::make_unique<JulaboLine>()); }
};

class IncrementalCollectionTest : public StartedProgramTest {
protected:
    void SetUp() override
    {
        StartedProgramTest::SetUp();
        registerFakeClasses();
        startDay = Clock::now();
    }
    void TearDown() override
    {
        PropertyCaptions[31].current = PropertyCaptions[31].defaultText;
        LinkEnabled = false;
        CurrentSetpoint = 0;
        StartedProgramTest::TearDown();
    }

    struct Run {
        QList<QStringList> states;   // after every step
        QStringList steps;
        int mostRows = 0;
        int sends = 0;
        int nested = 0;
    };

    Run play(bool rebuildEveryTime);

    double startDay = 0;
};

QStringList stateOf(TDataloggerWindow* d, const QList<QPointer<FakeInstrumentWindow>>& fakes,
                    const QList<QPointer<TJulaboBathWindow>>& baths)
{
    QStringList s;
    s << QStringLiteral("live %1 rows %2").arg(d->liveChannelCount()).arg(d->DataGrid->rowCount());
    for (int row = 0; row < std::max(d->DataGrid->rowCount(), 40); ++row) {
        QStringList cells;
        for (int col = 0; col <= 8; ++col)
            cells << d->DataGrid->cells(col, row);
        s << cells.join(QLatin1Char('|'));
    }
    s << d->Panel14->caption() << d->Panel15->caption() << d->Label29->caption() << d->Label30->caption()
      << d->Label79->caption() << d->Edit37->text() << QString::number(d->TriggerChannel)
      << QString::number(d->CorrectedReference, 'g', 17) << d->ChannelFormats.join(QLatin1Char(','))
      << QString::number(d->TraceColours.size()) << QString::number(d->ColourGrid->rowCount());
    QStringList units;
    for (int row = 0; row < d->StringGrid1->rowCount(); ++row)
        units << d->StringGrid1->cells(0, row);
    s << units.join(QLatin1Char('|'));
    s << (d->setpointChannelWindow() ? d->setpointChannelWindow()->caption() : QStringLiteral("none"));
    for (const auto& w : fakes)
        if (w)
            s << w->caption() + QLatin1Char('|') + w->Edit1->text() + QLatin1Char('|') + QString::number(w->sends);
    for (const auto& b : baths)
        if (b)
            s << b->caption() + QLatin1Char('|') + b->Edit1->text();
    return s;
}

IncrementalCollectionTest::Run IncrementalCollectionTest::play(bool rebuildEveryTime)
{
    Run run;
    Clock::setManual(startDay);
    LinkEnabled = false;
    CurrentSetpoint = 0;
    PropertyCaptions[31].current = PropertyCaptions[31].defaultText;
    deviceRegistry().registerFactory(QStringLiteral("TJulaboBathWindow"), [] { return new LineJulabo(); });
    TDataloggerWindow* d = datalogger();
    const auto collect = [&] {
        if (rebuildEveryTime)
            d->rebuildAtNextCollection();
        d->CollectDeviceReadings();
    };

    QList<QPointer<TJulaboBathWindow>> baths;
    for (const char* port : {"COM1", "COM2"}) {
        baths << placeWindow<TJulaboBathWindow>(Julabo, QString::fromLatin1(port));
        if (rebuildEveryTime)
            d->rebuildAtNextCollection();
        baths.last()->Button1Click();
    }

    QList<QPointer<FakeInstrumentWindow>> fakes;
    int tag = 10;
    const auto add = [&](const QString& className, const QString& label, int rows, const QString& rowName,
                         int flagColumn = 5, const QString& portPanel = QStringLiteral("Panel1")) {
        auto* w = new FakeInstrumentWindow(className, tag, QStringLiteral("COM%1").arg(tag), label,
                                           QStringLiteral("StringGrid1"), portPanel);
        ++tag;
        for (int i = 0; i < rows; ++i)
            w->addRow(rowName.arg(i), QString::number(20 + i), QStringLiteral("\u00B0C"), true, flagColumn);
        w->onSend = [&run] { ++run.sends; };
        fakes << w;
        return w;
    };
    for (int i = 0; i < 3; ++i) {
        auto* bath = add(FakeBathClass, QStringLiteral("Label196"), 0, {});
        bath->addRow(QStringLiteral("Setpoint"), QStringLiteral("25"));
        bath->addRow(QStringLiteral("Proc Var"), QStringLiteral("24.9"));
        bath->addRow(QStringLiteral("Heater"), QStringLiteral("40"), QStringLiteral("%"), i == 0);
    }
    for (int i = 0; i < 3; ++i)
        add(FakeReadoutClass, QStringLiteral("Label2"), 4, QStringLiteral("A%1"));
    add(FakeBlockClass, QStringLiteral("Label196"), 2, QStringLiteral("Proc Var %1"));
    add(QStringLiteral("TUniversalWindow"), QStringLiteral("Label196"), 1, QStringLiteral("Reading %1"), 5,
        QStringLiteral("Panel4"));
    auto* pyxant = add(QStringLiteral("TPyxantWindow"), QStringLiteral("Label2"), 2, QStringLiteral("Ch %1"));
    auto* converted = new StringGrid(pyxant, QStringLiteral("StringGrid2"));
    add(QStringLiteral("TAnville415Window"), QStringLiteral("Label196"), 2, QStringLiteral("T%1"));
    add(QStringLiteral("TJofraDTIWindow"), QStringLiteral("Label196"), 2, QStringLiteral("D%1"));
    add(QStringLiteral("TGarvoltReceiverWindow"), QStringLiteral("Label2"), 2, QStringLiteral("Link %1"));
    add(QStringLiteral("THartProtocolWindow"), QStringLiteral("Label2"), 2, QStringLiteral("PV%1"), 6);
    // Two windows with the same Tag: the later one in the frame's list comes first.
    add(FakeReadoutClass, QStringLiteral("Label2"), 1, QStringLiteral("Twin %1"))->setTag(tag);
    // A bath whose send waits while another collection runs.
    fakes[1]->onSend = [&] {
        ++run.sends;
        ++run.nested;
        d->CollectDeviceReadings();
    };
    collect();

    std::mt19937 random(20);
    const auto pick = [&random](int n) { return n <= 0 ? 0 : int(random() % unsigned(n)); };
    const QStringList values{"21.5", "-1000", "abc", "", "0.0001", "123.456789", "-3.25", "1E3"};
    const QStringList unitTexts{"\u00B0C", "Ohms", "mV", "Volts", "Probe"};
    const QStringList patterns{"0.0", "0.00", "0.000", "0.000000", ""};
    for (int step = 0; step < 400; ++step) {
        Clock::advanceMs(137);
        QList<FakeInstrumentWindow*> alive;
        for (const auto& w : fakes)
            if (w)
                alive << w;
        FakeInstrumentWindow* w = alive.isEmpty() ? nullptr : alive[pick(int(alive.size()))];
        const int rows = w ? w->StringGrid1->rowCount() - 1 : 0;
        const int row = 1 + pick(rows);
        const int action = pick(23);
        QString what;
        if (action < 6 && w && rows > 0) {
            what = QStringLiteral("reading");
            w->StringGrid1->setCell(1, row, values[pick(int(values.size()))]);
            w->StringGrid1->setCell(3, row, timeText(Clock::now()));
            if (pick(4) == 0)
                w->StringGrid1->setCell(2, row, unitTexts[pick(int(unitTexts.size()))]);
            const bool zeroBased = w->CurrentRowLabel->objectName() == QLatin1String("Label2");
            w->CurrentRowLabel->setCaption(pick(6) == 0 ? QStringLiteral("Data")
                                                        : QString::number(zeroBased ? row - 1 : row));
            collect();
        } else if (action < 9) {
            what = QStringLiteral("baths tick");
            Clock::advanceMs(pick(3) == 0 ? 10000 : 1000);
            for (const auto& bath : baths) {
                if (!bath)
                    continue;
                if (rebuildEveryTime)
                    d->rebuildAtNextCollection();
                bath->pollTick();
            }
        } else if (action == 9 && w && rows > 0) {
            what = QStringLiteral("flag");
            const int column = w->className() == QLatin1String("THartProtocolWindow") ? 6 : 5;
            const bool logged = w->StringGrid1->cells(column, row) == QLatin1String("TRUE");
            w->StringGrid1->setCell(column, row, logged ? QStringLiteral("FALSE") : QStringLiteral("TRUE"));
            collect();
        } else if (action == 10) {
            what = QStringLiteral("channels");
            d->ReferenceChannel = pick(d->liveChannelCount() + 3);
            d->SetpointChannel = pick(3) == 0 ? 0 : pick(d->liveChannelCount() + 2);
            collect();
        } else if (action == 11 && d->liveChannelCount() > 0) {
            what = QStringLiteral("decimals");
            d->ChannelFormats[pick(d->liveChannelCount())] = patterns[pick(int(patterns.size()))];
            if (pick(4) == 0)
                d->UseDefaultFormats = !d->UseDefaultFormats;
            collect();
        } else if (action == 12) {
            what = QStringLiteral("setpoint");
            // A test's setpoint for one of the rows that may be the setpoint channel.
            QList<int> eligible;
            for (int r = 1; r <= d->liveChannelCount(); ++r)
                if (d->DataGrid->cells(7, r) == QLatin1String("TRUE"))
                    eligible << r;
            if (!eligible.isEmpty())
                d->SetpointChannel = eligible[pick(int(eligible.size()))];
            d->SendSetpoint = true;
            CurrentSetpoint = 20 + pick(40) * 0.5;
            collect();
        } else if (action == 13 && w) {
            what = QStringLiteral("names");
            w->PortPanel->setCaption(QStringLiteral("COM%1").arg(pick(30)));
            w->Edit1->setText(QStringLiteral("Meter %1").arg(pick(3)));
            collect();
        } else if (action == 14) {
            what = QStringLiteral("translation and link");
            if (pick(2) == 0)
                PropertyCaptions[31].current = PropertyCaptions[31].current == QLatin1String("Istwert")
                                                   ? PropertyCaptions[31].defaultText
                                                   : QStringLiteral("Istwert");
            else
                LinkEnabled = !LinkEnabled;
            collect();
        } else if (action == 15 && w) {
            what = QStringLiteral("close and open");
            if (pick(2) == 0 && alive.size() > 8)
                delete w;
            else
                add(FakeReadoutClass, QStringLiteral("Label2"), 1 + pick(3), QStringLiteral("New %1"));
            collect();
        } else if (action == 16 && w) {
            what = QStringLiteral("order and manual setpoint");
            w->bringToFront();
            if (pick(3) == 0)
                d->ManualSetpointBox->setChecked(!d->ManualSetpointBox->checked());
            collect();
        } else if (action == 17) {
            what = QStringLiteral("converted reading");
            if (pyxant)
                converted->setCell(2, 1 + pick(2), pick(2) == 0 ? QString() : QStringLiteral("0.0%1").arg(pick(99)));
            collect();
        } else if (action == 18) {
            what = QStringLiteral("channel choice shown");
            d->refreshChannelChoice();
            collect();
        } else if (action == 19 && w) {
            what = QStringLiteral("tag");
            w->setTag(10 + pick(tag - 8));
            collect();
        } else if (action == 20 && w) {
            what = QStringLiteral("rows");
            if (pick(2) == 0 && rows > 1)
                w->StringGrid1->setRowCount(rows);
            else
                w->addRow(QStringLiteral("Added %1").arg(step), QStringLiteral("19.5"), QStringLiteral("\u00B0C"),
                          pick(3) != 0, w->className() == QLatin1String("THartProtocolWindow") ? 6 : 5);
            collect();
        } else if (action == 21 && w && rows > 0) {
            what = QStringLiteral("row renamed");
            w->StringGrid1->setCell(0, row, pick(3) == 0 ? QStringLiteral("Setpoint %1").arg(step)
                                                         : QStringLiteral("Renamed %1").arg(step));
            collect();
        } else {
            what = QStringLiteral("nothing new");
            collect();
        }
        run.steps << what;
        run.states << stateOf(d, fakes, baths);
        run.mostRows = std::max(run.mostRows, d->liveChannelCount());
    }
    return run;
}

TEST_F(IncrementalCollectionTest, ManyWindowsShowAndWriteWhatRebuildingEveryRowWould)
{
    const Run incremental = play(false);
    EndProgram();
    StartProgram();
    MainForm->Timer1Timer();
    const Run whole = play(true);

    ASSERT_EQ(incremental.states.size(), whole.states.size());
    for (qsizetype step = 0; step < incremental.states.size(); ++step) {
        const QStringList& a = incremental.states[step];
        const QStringList& b = whole.states[step];
        ASSERT_EQ(a.size(), b.size()) << "step " << step << ": " << incremental.steps[step].toStdString();
        for (qsizetype line = 0; line < a.size(); ++line)
            ASSERT_EQ(a[line], b[line]) << "step " << step << " (" << incremental.steps[step].toStdString()
                                        << "), line " << line;
    }
    // The script reached what it is there for.
    EXPECT_GT(incremental.mostRows, 20);
    EXPECT_GT(incremental.sends, 0);
    EXPECT_GT(incremental.nested, 0);
    EXPECT_EQ(incremental.sends, whole.sends);
}

} // namespace
