#pragma once

#include "datalogger_test_support.h"

#include "logger/results_folder_window.h"
#include "platform/clock.h"

#include <QDir>
#include <QFile>

// A datalogger with a bath (row 1 its setpoint, row 2 its process value) and a
// readout (row 3), the bath as setpoint channel and its process value as reference,
// a 15-second interval, and a folder dialog that accepts the block "Block" in the
// test folder. The bath reaches each setpoint as soon as it is sent.
class TestRunTest : public DataloggerTest {
protected:
    void SetUp() override
    {
        DataloggerTest::SetUp();
        bath = window(FakeBathClass, 3);
        bath->addRow(QStringLiteral("Setpoint"), QStringLiteral("25"));
        bath->addRow(QStringLiteral("Proc Var"), QStringLiteral("25"));
        bath->onSend = [this] {
            bath->StringGrid1->setCell(1, 1, bath->Edit1->text());
            if (followSetpoint)
                bath->StringGrid1->setCell(1, 2, bath->Edit1->text());
        };
        readout = window(FakeReadoutClass, 4, QStringLiteral("COM4"), QStringLiteral("Label2"));
        readout->addRow(QStringLiteral("A0"), QStringLiteral("20.5"));
        makeDatalogger();

        folder = std::make_unique<TResultsFolderWindow>();
        ResultsFolderWindow = folder.get();
        folder->modalRunner = [this](TResultsFolderWindow& dialog) {
            ++folderShown;
            if (!acceptFolder) {
                dialog.BitBtn3Click();
                return;
            }
            dialog.Edit1->setText(blockName);
            dialog.BitBtn2Click();
        };

        datalogger->SetpointChannel = 1;
        datalogger->ReferenceChannel = 2;
        datalogger->ComboBox1->setItemIndex(1);
        setPoints({QStringLiteral("30"), QStringLiteral("40")});
        datalogger->CollectDeviceReadings();
    }

    void TearDown() override
    {
        ResultsFolderWindow = nullptr;
        folder.reset();
        DataloggerTest::TearDown();
    }

    void setPoints(const QStringList& setpoints)
    {
        datalogger->TrackBar3->setPosition(int(setpoints.size()));
        datalogger->TrackBar3Change();
        for (int i = 0; i < setpoints.size(); ++i)
            datalogger->StringGrid4->setCell(1, i + 1, setpoints[i]);
    }

    void setStability(int s, int r)
    {
        datalogger->TrackBar4->setPosition(s);
        datalogger->TrackBar2->setPosition(r);
    }

    void start() { datalogger->SpeedButton2->click(); }

    // Moves the clock by ms, lets the instruments' readings reach the datalogger and
    // runs one tick of the run loop.
    void tick(qint64 ms = 400)
    {
        Clock::advanceMs(ms);
        datalogger->CollectDeviceReadings();
        datalogger->Timer1Timer();
    }

    // One whole interval later: a scan.
    void scan() { tick(15000); }

    // Scans until the point changes (or the run stops).
    void completePoint()
    {
        const int point = datalogger->CurrentPoint;
        for (int n = 0; n < 40 && datalogger->CurrentPoint == point && datalogger->Timer1->enabled(); ++n)
            scan();
    }

    // A scan, then Forward: the point is completed at the next tick.
    void forwardAfterAScan()
    {
        scan();
        datalogger->BitBtn3Click();
        tick();
    }

    int state() const { return datalogger->Label86->caption().toInt(); }
    QString point() const { return datalogger->Panel17->caption(); }

    QString blockBase() const { return QDir(testExecutableFolder()).filePath(blockName); }
    QByteArray fileBytes(const QString& path) const { return readFile(path); }
    // The result file of a channel (1-based): the name holds the record's first 20 characters.
    QString resultFile(int channel, const QString& serial = QString()) const
    {
        const QString name = datalogger->ChannelRecords[std::size_t(channel - 1)].channelName.left(20);
        return blockBase() + QStringLiteral("-%1-%2-%3.qrx").arg(channel).arg(name, serial);
    }
    QString storeFile() const { return QString::fromLatin1(fileBytes(blockBase() + QStringLiteral(".txt"))); }

    FakeInstrumentWindow* bath = nullptr;
    FakeInstrumentWindow* readout = nullptr;
    std::unique_ptr<TResultsFolderWindow> folder;
    QString blockName = QStringLiteral("Block");
    bool acceptFolder = true;
    bool followSetpoint = true;
    int folderShown = 0;
};
