#pragma once

#include "forms/form.h"
#include "forms/string_grid.h"

#include <QStringList>
#include <memory>

class Bevel;
class Button;
class Camera;
class Image;
class Label;
class PageControl;
class PaintBox;
class Panel;
class TabSheet;
class Timer;

// The webcam window: photographs the display of an instrument without a serial
// output with a webcam, at the user's request and at every completed test point.
// It shows the camera's live picture, the last still with its date, time and
// reference stamp, and thumbnails of the stills taken since its last Start. The
// interface window creates it for "Quorvel Video Link" on "Webcam Video".
class TVideoWindow : public Form {
public:
    static constexpr int designedClientWidth = 370;
    // JPEG quality of the camera's picture as grabbed, and of the stamped still that replaces it.
    static constexpr int rawStillQuality = 60;
    static constexpr int stampedStillQuality = 90;
    static constexpr int stampPointSize = 8;

    TVideoWindow();
    ~TVideoWindow() override;

    PageControl* PageControl1;
    TabSheet* TabSheet1;   // "Interface"
    Label* Label1;         // "Live"
    Bevel* Bevel1;
    Panel* Panel1;         // the live picture
    Image* Image1;         // the last still
    Label* Label2;         // "Last Capture"
    TabSheet* TabSheet2;   // "Images"
    DrawGrid* DrawGrid1;   // thumbnails, three to a row
    PaintBox* PaintBox1;   // the selected still
    Panel* Panel2;         // bottom panel
    Label* Label3;         // "Next Update:"
    Label* CamLabel;       // "Capture OFF", "READY", "Last Capture: ..." or why there is no camera
    Button* Button1;       // "Start"
    Button* CaptureButton; // "Capture"
    Button* Button3;       // "Remove"
    Timer* Timer1;         // periodic stills: never enabled

    // The stills taken since the last Start, in capture order.
    QStringList StillFileNames;
    int SelectedRow = 0;
    int SelectedCol = 0;
    QString LastStillName;

    void FormCreate();
    void FormClose(CloseAction& action);
    // Start: a new series of stills, beginning with one.
    void Button1Click(QObject* sender = nullptr);
    void CaptureButtonClick(QObject* sender = nullptr);
    // Remove: asks, then closes the window.
    void Button3Click(QObject* sender = nullptr);
    // Connects the camera when it is not yet, takes a still, stamps and saves it.
    void CaptureSnapshot();
    // Whether the camera is connected, so that a completed point takes a still here.
    bool capturing() const;
    void DrawGrid1DrawCell(int col, int row, const QRect& rect, GridDrawState state, QPainter& painter);
    void DrawGrid1SelectCell(int col, int row, bool& canSelect);
    void PaintBox1Paint(QPainter& painter);

private:
    void buildWindow();
    bool connectCamera();
    void forgetCamera(const QString& reason);
    void showLivePicture(const QImage& frame);
    QImage stamped(const QImage& still, const QString& stamp) const;

    std::unique_ptr<Camera> camera_;
    Image* livePicture_ = nullptr;
};

// A still's file name: the base, the time as "yyyy_mmmm_dd_hh_nn_ss" and ".jpg".
QString webcamStillFileName(const QString& base, double dayCount);
// The name itself when neither a file nor an earlier still of the series has it;
// otherwise the first free of name (2).jpg, name (3).jpg, ... so that two stills in
// one second both stay on disk.
QString uniqueStillFileName(const QString& name, const QStringList& taken);
// Rows of the thumbnail grid for a number of stills, three to a row.
int thumbnailRowCount(int stills);

