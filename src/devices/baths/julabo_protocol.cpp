#include "devices/baths/julabo_protocol.h"

#include "devices/common/codecs/reply_values.h"
#include "platform/records.h"

namespace {
const QByteArray processValueQuery = "in_pv_00\r";
}

JulaboProtocol::Command JulaboProtocol::command(int step, const QString& setpointText,
                                                bool circulatorOn)
{
    switch (step) {
    case 0:
        return {processValueQuery};
    case 1: {
        if (setpointText.isEmpty())
            return {processValueQuery};
        const QByteArray bytes =
            "out_sp_00 " + toWindows1252(withPointDecimal(setpointText)) + "\r";
        if (bytes.size() > commandBufferSize - 1)
            return {processValueQuery, true};
        return {bytes};
    }
    case 2:
        return {"out_mode_01 0\r"};
    case 3:
        return {"in_sp_00\r"};
    case 4:
        return {circulatorOn ? "out_mode_05 1\r" : "out_mode_05 0\r"};
    default:
        return {};
    }
}

int JulaboProtocol::rowOfStep(int step)
{
    switch (step) {
    case 0:
        return 2;
    case 3:
        return 1;
    default:
        return 0;
    }
}

QString JulaboProtocol::diagnosticText(int step, const QString& reply)
{
    switch (step) {
    case 0:
        return QStringLiteral("PV: ") + reply;
    case 3:
        return QStringLiteral("SP: ") + reply;
    default:
        return {};
    }
}
