#pragma once

#include <QByteArray>
#include <QString>

// Binary traffic as the traffic logs show it: " <1> <4> <128>", each byte's decimal value.
QString byteValuesText(const QByteArray& bytes);
