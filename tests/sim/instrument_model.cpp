/*
 * Measures the first terminated request in a buffer: "ab\rcd" with "\r" gives 3.
 */
#include "sim/instrument_model.h"

qsizetype InstrumentModel::terminatedLength(const QByteArray& pending, const QByteArray& terminator)
{
    if (terminator.isEmpty())
        return 0;
    const qsizetype end = pending.indexOf(terminator);
    return end < 0 ? 0 : end + terminator.size();
}
