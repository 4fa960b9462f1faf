/*
 * Measures the channels of an F200 one at a time, with channel_ as the state that links the steps.
 * startCycle sets it to 1, pollCommand builds the request from it, lineReceived files the answer
 * under the channel the reply names, and continueAfterReply moves it to the next flagged channel.
 * chooseModel sets the number of channels, which bounds that search, and flags them all.
 */
#include "devices/readouts/f200_window.h"

#include "devices/readouts/f200_protocol.h"
#include "devices/window_class_registration.h"
#include "forms/group_box.h"
#include "forms/label.h"
#include "forms/notebook.h"
#include "forms/notebook_page.h"
#include "forms/panel.h"
#include "forms/radio_button.h"
#include "forms/string_grid.h"
#include "platform/records.h"

namespace {
constexpr int mostChannels = 8;
}

TF200Window::TF200Window() : RFormWindow(QStringLiteral("TF200Window"), QStringLiteral("F200 Precision Thermometer"))
{
    serialSetup_.line = {9600, 8, 'N', 1};
    talkInTextLines();

    auto* strip = new Panel(Notebook1->page(frameNames().interfacePage), QStringLiteral("Panel6"));
    strip->setAlign(Align::Top);
    strip->setHeight(48);
    GroupBox1 = new GroupBox(strip, QStringLiteral("GroupBox1"));
    GroupBox1->setCaption(QStringLiteral("Model"));
    GroupBox1->setBounds(8, 2, 200, 44);
    GroupBox1->setEnabled(false);
    RadioButton184 = new RadioButton(GroupBox1, QStringLiteral("RadioButton184"));
    RadioButton184->setCaption(QStringLiteral("2 Channel"));
    RadioButton184->setBounds(8, 18, 90, 17);
    RadioButton184->onClick = [this] { RadioButton184Click(); };
    RadioButton185 = new RadioButton(GroupBox1, QStringLiteral("RadioButton185"));
    RadioButton185->setCaption(QStringLiteral("8 Channel"));
    RadioButton185->setBounds(100, 18, 90, 17);
    RadioButton185->onClick = [this] { RadioButton185Click(); };
    GroupBox3 = new GroupBox(strip, QStringLiteral("GroupBox3"));
    GroupBox3->setCaption(QStringLiteral("F200 8 Channel"));
    GroupBox4 = new GroupBox(strip, QStringLiteral("GroupBox4"));
    GroupBox4->setCaption(QStringLiteral("F200 2 Channel"));
    // The model is chosen at creation; these captions are never shown.
    for (GroupBox* model : {GroupBox3, GroupBox4}) {
        model->setBounds(216, 2, 180, 44);
        keepHidden(model);
    }
    chooseModel(2);
    FormCreate();
}

void TF200Window::chooseModel(int channels)
{
    channels_ = channels;
    readingRows_ = channels;
    setTrendRows(channels);
    // Sized for eight channels in both models, with index 0 unused because rows count from 1;
    // column 5 of the grid repeats each flag as text.
    RowLogFlags.assign(mostChannels + 1, false);
    for (int row = 1; row <= channels; ++row) {
        RowLogFlags[std::size_t(row)] = true;
        StringGrid1->setCell(5, row, QStringLiteral("TRUE"));
    }
}

void TF200Window::startCycle()
{
    // Channel 1 is asked first whether or not it is flagged; the flags count from the second
    // request on.
    channel_ = 1;
    session().watchdog().stamp();
    remoteModeThen([this] { SendNextPollCommand(); });
}

QByteArray TF200Window::pollCommand(int)
{
    return toWindows1252(F200Protocol::measureCommand(channel_)) + session().settings().terminator;
}

void TF200Window::lineReceived(const QString& reply)
{
    // Only the answer to a measurement holds a reading; a line after any other command must not
    // reach the labels or the grid.
    if (!F200Protocol::isMeasureCommand(lastCommand()))
        return;
    const F200Protocol::Reading reading = F200Protocol::parseReply(reply);
    Label196->setCaption(reading.channel);
    Label197->setCaption(reading.value);
    Label198->setCaption(reading.units);
    Label199->setCaption(reply);
    Label200->setCaption(reading.rest);
    // The row of the channel the reply names, whatever was asked.
    bool isNumber = false;
    const int row = reading.channel.toInt(&isNumber);
    // The labels above already show the reply, but a channel that is no digit or has no row in the
    // grid is not filed.
    if (!isNumber || row < 1 || row >= StringGrid1->rowCount())
        return;
    storeReading(row, reading.value, reading.units);
    handOverReadings();
}

void TF200Window::continueAfterReply()
{
    const int start = channel_;
    // Steps at least once and wraps from channels_ to 1. With eight channels and 2 and 5 flagged,
    // 5 goes on over 6, 7, 8 and 1 to 2; with none flagged the loop ends where it began.
    do
        channel_ = channel_ % channels_ + 1;
    while (!rowLogged(channel_) && channel_ != start);
    SendNextPollCommand();
}

REGISTER_WINDOW_CLASS(TF200Window)
