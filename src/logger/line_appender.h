#pragma once

#include <QString>

// Appends `line` (with its line end) to a Windows-1252 text file, writing
// `header` first when the file does not exist yet. Whole lines or nothing: a
// write that fails leaves the file as it was, so no line is ever left without its
// end. False, with the reason in `error`, when the file cannot be created, opened
// or written, or is not a regular file.
bool appendTextLine(const QString& fileName, const QString& header, const QString& line,
                    QString* error = nullptr);
