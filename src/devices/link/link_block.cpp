/*
 * Converts between grid rows and delimited block text; decode() bounds columns and rows itself,
 * whatever the sender wrote.
 */
#include "devices/link/link_block.h"

#include "platform/records.h"

namespace LinkBlock {

QByteArray encode(const QList<QStringList>& rows)
{
    QByteArray text;
    for (const QStringList& row : rows) {
        for (const QString& cell : row) {
            QByteArray bytes = toWindows1252(cell);
            // Stripped after conversion to bytes: a cell of "a", ETX, "b" goes out as "ab".
            bytes.removeIf([](char byte) { return byte == CellEnd || byte == RowEnd || byte == '\0'; });
            text += bytes;
            text += CellEnd;
        }
        text += RowEnd;
        if (text.size() >= maxTextLength)
            break;
    }
    // The cut can fall inside a row; decode() then returns its closed cells, if any, without
    // counting it in endedRows.
    return text.left(maxTextLength);
}

Decoded decode(const QByteArray& block)
{
    QByteArray text = block.left(blockSize);
    const qsizetype end = text.indexOf('\0');
    if (end >= 0)
        text.truncate(end);

    Decoded decoded;
    QStringList row;
    QByteArray cell;
    for (char byte : text) {
        if (byte == CellEnd) {
            if (row.size() < columns)
                row << fromWindows1252(cell);
            cell.clear();
        } else if (byte == RowEnd) {
            // Bytes after the row's last ETX are dropped: 1, ETX, 2, EOT gives one cell, 1.
            decoded.rows << row;
            row.clear();
            cell.clear();
            if (++decoded.endedRows >= maxRows)
                return decoded;
        } else {
            cell += byte;
        }
    }
    if (!row.isEmpty())
        decoded.rows << row;
    return decoded;
}

}
