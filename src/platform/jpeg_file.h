#pragma once

#include <QImage>
#include <QString>

// Saves an image as an 8-bit RGB JPEG file of the given quality (1 to 100) through
// libjpeg. The file appears whole or not at all: it is written beside the target
// under a temporary name and then renamed over it. False, with the reason in
// *error, when the image cannot be encoded or the file cannot be written.
bool writeJpegFile(const QImage& image, const QString& fileName, int quality, QString* error = nullptr);

// Decodes a JPEG file through libjpeg into an RGB image. A null image, with the
// reason in *error, when the file cannot be read or holds no JPEG picture.
QImage readJpegFile(const QString& fileName, QString* error = nullptr);
