#pragma once

#include <QByteArray>
#include <QList>
#include <QStringList>

// The text of the shared block through which a server copy of the program publishes a
// reading grid to its clients: row by row from the header row, every cell followed by
// ETX and every row by EOT, as a NUL-terminated string in a 20000-byte block. The
// block is written by another process, so the decoder trusts none of it.
namespace LinkBlock {

constexpr int blockSize = 20000;
constexpr int maxTextLength = blockSize - 1;   // the text and its closing NUL fit
constexpr char CellEnd = 0x03;
constexpr char RowEnd = 0x04;
// Columns a client takes: channel name, value, units, time, date. Cells further right
// are ignored, so a block never writes the client's log-flag column.
constexpr int columns = 5;
// Rows a client takes; the rest of a block is ignored.
constexpr int maxRows = 1000;

// The grid as block text (Windows-1252), cut to maxTextLength. ETX, EOT and NUL,
// which would break the text's structure, are left out of the cell texts.
QByteArray encode(const QList<QStringList>& rows);

struct Decoded {
    // The cells read, row by row from the header row, at most `columns` per row. A last
    // row without its EOT is here too, with the cells its ETXs closed.
    QList<QStringList> rows;
    // Rows closed by an EOT: what the client's row count follows.
    int endedRows = 0;
};
// The block's text up to its first NUL (or its whole size), read as the client reads
// it: ETX closes a cell, EOT a row.
Decoded decode(const QByteArray& block);

}
