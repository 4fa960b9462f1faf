/*
 * Plays a two-input thermometer that answers "GET CONFIG" and "GET DATA" and sends nothing for
 * other requests. The data reply is the text a test has set or, without one, lines worked out from
 * the two temperatures.
 */
#include "sim/vexa2_simulator.h"

#include "sim/switchbox_simulator.h"

Vexa2Simulator::Vexa2Simulator()
    : PtySimulator("\r\n"),
      configReply_("Header\r\nSensor 1 Pt100\r\nCoeff A\r\nSensor 2 Pt25\r\nCoeff B\r\n")
{
}

Vexa2Simulator::~Vexa2Simulator()
{
    stop();
}

void Vexa2Simulator::setTemperatures(double input1, double input2)
{
    update([&] {
        input1_ = input1;
        input2_ = input2;
        // A reply set earlier would win over the new temperatures in answer().
        dataReply_.clear();
    });
}

void Vexa2Simulator::setDataReply(const QByteArray& reply)
{
    update([&] { dataReply_ = reply; });
}

void Vexa2Simulator::setConfigReply(const QByteArray& reply)
{
    update([&] { configReply_ = reply; });
}

void Vexa2Simulator::attachSwitchbox(SwitchboxSimulator* box)
{
    update([&] { box_ = box; });
}

QByteArray Vexa2Simulator::answer(const QByteArray& request)
{
    if (request == "GET CONFIG")
        return configReply_;
    if (request.startsWith("SET SEN2 ")) {
        // Text that is no number gives 0.
        sensor_ = request.mid(9).toInt();
        return {};
    }
    if (request != "GET DATA")
        return {};
    if (!dataReply_.isEmpty())
        return dataReply_;
    // A box replaces the second input only: relay 5 gives T2=25.000C and R2=109.6250Ohm.
    const double t2 = box_ ? 20.0 + box_->selectedRelay() : input2_;
    const auto pt100 = [](double t) { return QByteArray::number(100.0 * (1 + 0.00385 * t), 'f', 4); };
    return "R1=" + pt100(input1_) + "Ohm\r\nR2=" + pt100(t2) + "Ohm\r\nT1=" + QByteArray::number(input1_, 'f', 4)
           + "C\r\nT2=" + QByteArray::number(t2, 'f', 3) + "C\r\n";
}
