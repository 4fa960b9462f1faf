#pragma once

#include "forms/form.h"
#include "forms/string_grid.h"
#include "logger/channel_result_record.h"

#include <QString>
#include <memory>
#include <optional>
#include <vector>

class BalloonTipWindow;
class Button;
class Label;
class PageControl;
class Panel;
class TabSheet;

// The data viewer: the MDI child captioned "Data Viewer" that shows one result data
// file, a tab per recorded point, a summary of the points' final means and the scans
// of the chosen point. The frame creates it for its Viewer view; the datalogger makes
// it reload the file it has just appended to.
class TViewerForm : public Form {
public:
    // The file chooser whose file name is the file shown.
    struct OpenDialog {
        QString title;
        QString filter;
        QString defaultExt;
        QString fileName;
        // Asks for an existing file; the file name changes only when one is chosen.
        bool execute();
    };

    // The summary grid shows this many points; the tabs cover every point.
    static constexpr int summaryRows = 20;

    TViewerForm();
    ~TViewerForm() override;

    PageControl* PageControl1;
    TabSheet* TabSheet2;   // "Run Data"
    StringGrid* StringGrid1;   // scans of the selected point
    PageControl* TabControl1;   // tabs only: one per point
    Panel* Panel3;   // the selection average
    Label* Label1;   // average
    Label* Label2;   // top left
    Label* Label3;   // bottom right
    TabSheet* TabSheet1;   // "Results"
    Panel* Panel7;   // "Result Summary Grid"
    StringGrid* StringGrid2;   // final means of every point
    Panel* Panel1;   // bottom panel
    Label* Label14;   // the file shown
    Button* BitBtn1;   // "Open File", hidden
    Button* BitBtn5;   // balloon tips, hidden
    OpenDialog OpenDialog1;

    // The records of the file shown, in file order, in the current layout.
    std::vector<ChannelResultRecord> ViewerRecords;

    void FormCreate();
    void FormShow();
    // Reads the file of OpenDialog1 into the records, the tabs and the summary, and
    // empties the point grid.
    void LoadResultFile();
    void ShowPointDetails();
    void BitBtn1Click(QObject* sender = nullptr);
    void BitBtn5Click(QObject* sender = nullptr);
    void TabControl1Change();
    void StringGrid1MouseMove(Qt::KeyboardModifiers shift, int x, int y);
    void StringGrid1DrawCell(int col, int row, const QRect& rect, GridDrawState state, QPainter& painter);

private:
    void buildWindow();
    void showRecords(std::vector<ChannelResultRecord> records);
    std::unique_ptr<BalloonTipWindow> tips_;
};

// Makes the frame create and drive this viewer for its Viewer view.
void registerDataViewer();
