#pragma once

#include <QString>

class QImage;

// The parts of the screen capture at a completed point that need no screen.

// base + " Screen Capture " + the point's time as "yyyy mmmm dd hh nn ss" + ".jpg"; the
// base is the data block's store file base, or "TEST" beside the executable when
// there is no data block.
QString screenCaptureFileName(const QString& storeFileBase, double lastPointTime);

// Three blanks, the point's time as "dd/mmmm/yyyy hh:nn:ss", "  Reference: " and the reference text.
QString screenCaptureBanner(double lastPointTime, const QString& pointReferenceText);

// Writes the banner into the image's top-left corner: white bold characters (12
// points unless told) on a red background, the text cell's corner at (4, 1). Webcam
// stills carry the same banner.
void stampScreenCaptureBanner(QImage& image, const QString& banner, int pointSize = 12);
