#pragma once

#include "devices/common/frames/thermometer_window.h"
#include "devices/precision/ombrel_protocol.h"

#include <functional>

class PaintBox;

// What the serial and the network Ombrel windows share: the channel model built from
// the expansion reply, the requests that each name the handler of their answer, the settings
// page with its three channel setup dialogs, the probe and display pages and the channel
// setup file. The transport (its timers and the user-probe query's timing) is the
// concrete window's.
class OmbrelWindowBase : public ThermometerWindow {
public:
    OmbrelWindowBase(const QString& className, const QString& title, const InstrumentFrameNames& names);
    // The family's names with the trend graph's components, which these windows feed.
    static InstrumentFrameNames frameNames();

    Label* Label1;    // last line received
    Label* Label16;   // identification reply
    Label* Label4;    // expansion reply
    Label* Label3;    // instrument key, hidden
    Button* Button13;   // Probes
    Button* Button16;   // Display
    Button* Button14;   // Load
    Button* Button15;   // Save
    StringGrid* StringGrid2;   // channel settings
    StringGrid* StringGrid3;   // user probes
    PaintBox* PaintBox2;       // display page

    // The channel model: index i is reading row i + 1 and settings row i + 1.
    QStringList Channels;
    std::vector<unsigned char> ChannelOn;
    std::vector<int> ChannelUnits;
    int CurrentChannel = 0;
    int ReadingCounter = 0;

    void RefreshInterfaceSetup();
    void EditRtdChannel(int row);
    void EditThermocoupleChannel(int row);
    void EditCurrentChannel(int row);
    void Button13Click();
    void Button14Click();   // Load
    void Button15Click();   // Save
    void Button16Click();
    void StringGrid2MouseUp(Qt::MouseButton button, Qt::KeyboardModifiers shift, int x, int y);
    void StringGrid2MouseDown(Qt::MouseButton button, Qt::KeyboardModifiers shift, int x, int y);
    void PaintBox2Paint(QPainter& painter);
    // Flips a channel on or off as a click on its tick does.
    void toggleChannel(int index);

    QString instrumentKey() const;
    // The setup file of the identified instrument: beside the executable, named by its key.
    QString setupFilePath() const;
    // The channel's own request, else its default request.
    QString requestOf(int index) const;
    std::vector<OmbrelProtocol::Probe> probes() const;

protected:
    // The identification, the expansion count and a channel's reading, each asked with the
    // handler of its own answer: a reply is filed by the request it answers, never by the
    // request sent last.
    void askIdentification();
    void askExpansion();
    void askChannel(int index, const QString& request);
    // A complete reply line, shown and logged as it came.
    void showReply(const QString& line);
    // The identification held the maker's word: on to the probe and expansion queries.
    virtual void identified() = 0;
    // It did not: ask again.
    virtual void identifyAgain() = 0;
    // After a measurement reply: the next channel's request, 250 ms on.
    virtual void requestNextChannel();
    // Asks the instrument for its user probes into the probe grid, one query after the
    // other's answer, then for the expansion count.
    void readUserProbes();
    // How each transport logs the probe check, and a probe's field.
    virtual void logProbe(const QString& text);
    virtual void logProbeField(const QString& query, const QString& reply);

    void prepareStart() override;
    QString replyText(const QByteArray& bytes) const override;
    // Every request names its handler: a line that reaches here answers none of them.
    void parseReply(int step, const QString& reply) override;
    // A line that cannot be the answer (an echo, noise, a count that is no number) is
    // logged and dropped, and the answer is still awaited.
    bool replyFitsRequest(const QByteArray& request, const QString& reply) const override;
    void continueAfterReply() override {}
    // A handled reply was logged as it came, before what it sends; what the poll session
    // drops (an acknowledgement, a late answer) is logged here.
    void logReply(const QString& reply) override;
    void flagCellClicked(int row) override;

    // The probe grid sized for n probes, numbered, with its headers.
    void sizeProbeGrid(int n);
    void addStatusStar();
    void sendRequestOf(int index);

private:
    void buildInterfaceLabels();
    void buildGraphControls();
    void buildSettingsPage();
    void buildProbePage();
    void buildDisplayPage();
    void identificationReply(const QString& line);
    void expansionReply(const QString& line);
    void measurementReply(const QString& line, int index);
    void applySetup(int row, const std::optional<OmbrelProtocol::ChannelSetup>& setup);
    void editChannel(int row, int kind);
    // A user-probe query: its answer filed by `file`, then `next` asked.
    void askProbe(const QString& query, std::function<void(const QString& reply)> file, std::function<void()> next);
    // The field query of one probe, then the next probe's, column by column.
    void readProbeField(int column, int probe, int count);

    // The reply showReply logged last, not logged again once it has been handled.
    std::optional<QString> loggedReply_;
};
