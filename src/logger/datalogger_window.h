#pragma once

#include "devices/common/frames/reading_collector.h"
#include "forms/check_box.h"
#include "forms/form.h"
#include "forms/string_grid.h"
#include "logger/channel_result_record.h"
#include "logger/reference_standard.h"
#include "logger/trace_history.h"
#include "platform/dialogs.h"
#include "services/text_tables.h"

#include <QColor>
#include <QHash>
#include <QList>
#include <QPointer>
#include <QStringList>
#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

class BalloonTipWindow;
class QLabel;
class QLineEdit;
class Button;
class CheckBox;
class ComboBox;
class Edit;
class GroupBox;
class Image;
class Label;
class Memo;
class PageControl;
class PaintBox;
class Panel;
class RadioButton;
class TabSheet;
class Timer;
class ToolButton;
class TrackBar;
struct LiveCollectionRow;

// The setpoint the datalogger wants the setpoint channel to reach; also set by the
// setpoint dialog's OK.
extern double CurrentSetpoint;

// The datalogger: the MDI child captioned "Datalogger" that gathers the logged rows of
// every instrument window into its live channel grid, shows them with their display
// formats, lets the user choose the setpoint and reference channels and plots the
// logged values. Instrument windows reach it through ReadingCollector.
class TDataloggerWindow : public Form, public ReadingCollector {
public:
    TDataloggerWindow();
    ~TDataloggerWindow() override;

    // The window whose row is the setpoint channel in the last collection, or null.
    Form* setpointChannelWindow() const { return setpointChannelWindow_; }

    // Every box and dialog of the datalogger's own goes through these; the run loop
    // ignores its ticks while one of them is open.
    OwnBoxes& boxes() const { return ownBoxes_; }

    // ---- the window
    Panel* Panel16;
    PageControl* PageControl1;
    TabSheet* TabSheet1;   // "Current Interface Data"
    TabSheet* TabSheet2;   // "Last Data Logged"
    TabSheet* TabSheet3;   // "Trend Graph"
    TabSheet* TabSheet4;   // "Test Setup"
    TabSheet* TabSheet8;   // "Units Under Test"
    PaintBox* PaintBox2;
    PaintBox* PaintBox3;
    PaintBox* PaintBox4;
    PaintBox* PaintBox5;
    PaintBox* PaintBox6;
    PaintBox* PaintBox7;
    PaintBox* PaintBox8;
    PaintBox* PaintBox9;
    PaintBox* PaintBox10;
    Image* Image1;    // current-row mark
    Image* Image2;    // chosen setpoint or reference channel
    Image* Image4;
    Image* Image5;
    Image* Image6;
    Image* Image7;
    Image* Image8;
    Image* Image10;   // drop-down mark of the device-type column
    Image* Image11;   // decimals column

    // ---- "Current Interface Data"
    StringGrid* DataGrid;

    // ---- "Last Data Logged"
    PageControl* PageControl2;
    TabSheet* TabSheet5;   // "Last Scan"
    TabSheet* TabSheet6;   // "Run Data"
    TabSheet* TabSheet7;   // "Data Files"
    StringGrid* InterfaceGrid;
    StringGrid* InfoGrid;
    PageControl* TabControl1;   // tabs only: one per channel of the run data
    Memo* Memo1;
    Panel* Panel4;
    Label* Label5;
    Label* Label7;
    Label* Label10;
    Label* Label34;
    Label* Label36;
    Label* Label38;
    Label* Label40;

    // ---- "Trend Graph"
    Panel* Panel9;    // holds the graph
    PaintBox* PaintBox1;
    Panel* Panel12;   // heading "Trace Colours"
    StringGrid* ColourGrid;
    Panel* Panel11;   // heading "Trace Settings"
    Panel* Panel10;   // trace settings
    ComboBox* ComboBox2;
    ComboBox* ComboBox4;
    Edit* Edit4;
    Edit* Edit5;
    Button* Button3;

    // ---- "Test Setup"
    PageControl* PageControl3;
    TabSheet* TabSheet9;    // "Test Parameters"
    TabSheet* TabSheet10;   // "Reference Standard"
    TabSheet* TabSheet11;   // "Default Decimal Places"
    TabSheet* TabSheet12;   // "Infrared Calibration Data"

    // "Test Parameters"
    Panel* Panel8;   // test controls
    ToolButton* SpeedButton1;   // Stop
    ToolButton* SpeedButton2;   // Start
    ToolButton* SpeedButton3;   // Pause
    Button* BitBtn2;   // back one set-point
    Button* BitBtn3;   // forward one set-point
    GroupBox* GroupBox1;   // "Number of Test Points"
    TrackBar* TrackBar3;
    Label* Label15;
    StringGrid* StringGrid4;
    CheckBox* ManualSetpointBox = nullptr;   // made at creation, after the first collection
    GroupBox* GroupBox2;   // "Spread Tolerance"
    Edit* Edit2;
    GroupBox* GroupBox3;   // "Offset Limit"
    Edit* Edit3;
    GroupBox* GroupBox4;   // "Stability of Refererence Temperature"
    TrackBar* TrackBar4;
    Label* Label22;
    GroupBox* GroupBox5;   // "Readings Per Setpoint AFTER Stability"
    TrackBar* TrackBar2;
    Label* Label2;
    GroupBox* GroupBox6;   // "Setpoint Parking Temperature °C"
    Edit* Edit1;
    CheckBox* CheckBox1;
    GroupBox* GroupBox7;   // "Logging Interval"
    ComboBox* ComboBox1;
    CheckBox* CheckBox6;
    CheckBox* CheckBox2;   // hidden: the immediate-log request
    Label* Label95;
    Label* Label96;
    Timer* Timer1;

    // The block windows' service panel; hidden in this configuration.
    Panel* Panel19;
    RadioButton* Controller;
    RadioButton* Indicator;
    Edit* Edit38;
    Edit* Edit39;
    Edit* Edit40;
    StringGrid* CalCoeffGrid;
    Label* WaitLabel;
    Button* RequestButton;     // "Request"
    Button* SendButton;        // "Send"
    Button* CalCoeffsButton;   // "Cal Coeffs"
    // Each ticks a request box, the controller's or the indicator's as the radio buttons
    // say, of every Dravenor block window; the window carries it out in its next cycle.
    void RequestButtonClick(QObject* sender = nullptr);
    void SendButtonClick(QObject* sender = nullptr);
    void CalCoeffsButtonClick(QObject* sender = nullptr);

    // "Default Decimal Places"
    ComboBox* ComboBox5;
    ComboBox* ComboBox6;
    CheckBox* CheckBox3;
    Button* Button4;
    Button* Button6;

    // "Infrared Calibration Data"
    Edit* Edit41;
    Edit* Edit42;
    Edit* Edit43;
    Edit* Edit44;
    Edit* Edit45;
    Edit* Edit46;
    Edit* Edit47;
    Edit* Edit48;

    // ---- "Units Under Test"
    GroupBox* GroupBox8;
    StringGrid* StringGrid1;
    ComboBox* ComboBox3;
    Button* Button5;
    PageControl* PageControl4;
    TabSheet* TabSheet13;   // "Comments 1-6"
    TabSheet* TabSheet14;   // "Comments 7-12"
    TabSheet* TabSheet15;   // "Test Memo"
    QList<Edit*> CommentEdits;   // Edit13 to Edit18, then Edit49 to Edit54
    Memo* Memo3;

    // ---- status panel
    Panel* Panel13;
    Panel* Panel14;   // setpoint
    Panel* Panel15;   // reference
    Panel* Panel17;   // point
    Label* Label29;   // uncorrected reference
    Label* Label85;
    Label* Label86;
    Label* Label30;   // hidden: raw reference text
    Label* Label79;   // hidden: trigger channel name
    Label* Label80;   // hidden: process-value mean
    Edit* Edit37;     // trigger channel value
    Button* BitBtn1;  // tips

    // ---- channel state
    int SetpointChannel = 0;    // DataGrid row, 0 = none
    int ReferenceChannel = 0;   // DataGrid row, 0 = none
    bool SendSetpoint = false;
    double CorrectedReference = 0;
    QStringList ChannelFormats;   // entry r - 1 for DataGrid row r
    QString DefaultTemperatureFormat = QStringLiteral("0.0");
    QString DefaultProbeFormat = QStringLiteral("0.000");
    bool UseDefaultFormats = false;
    int TriggerChannel = 2;
    QList<QColor> TraceColours;
    TraceHistory DataloggerGraphHistory;

    // The number of live channels of the last collection: DataGrid rows 1 to this.
    // The grid shows at least one data row, blank when there is no channel; records,
    // files, lists and the graph follow this count, never the grid's row count.
    int liveChannelCount() const
    {
        const_cast<TDataloggerWindow*>(this)->collectIfDue();
        return liveChannels_;
    }

    // ---- run state (the test run)
    enum class RunModeKind { LoggingOnly, Test };
    RunModeKind RunMode = RunModeKind::LoggingOnly;
    QStringList SetpointList;
    int CurrentPoint = 0;
    double LastScanTime = 0;
    double PointStartTime = 0;
    bool BackRequested = false;
    bool ForwardRequested = false;
    bool StabilityReached = false;
    bool CaptureAtStability = false;
    QString StoreFileBase;
    QString ComparisonFileName;
    QString PointReferenceText;
    double LastPointTime = 0;
    std::vector<ChannelResultRecord> ChannelRecords;
    // Per-point texts of the current test shown in Label95 and Label96 (entry
    // CurrentPoint); nothing fills them in this configuration.
    QStringList PointTexts1;
    QStringList PointTexts2;

    // Files beside the executable, formed at creation.
    QString ReferenceCoeffsPath;
    QString DisplayFormatsPath;

    // ---- creation, sizing, tips, handbooks
    void FormCreate();
    // Fills the frame's client area below its tool bar and above its status panel.
    void FormShow();
    void BitBtn1Click(QObject* sender = nullptr);
    void AttachDataloggerTips();
    void OpenInterfaceHandbook();
    void OpenBuilderHandbook();

    // ---- live channel collection
    // Rebuilds the rows of the windows whose readings, flags, labels or names changed
    // since the last collection; shows and writes what rebuilding every row would.
    void CollectDeviceReadings() override;
    // Collects once the event loop is through with what it is handling now, so the
    // replies of windows whose ticks share one wake-up cost one collection; reading
    // DataGrid, the units grid or the channel count collects first if one is due.
    void readingsChanged() override;
    // Runs the collection due, if any.
    void collectIfDue();
    // A collection now would send the setpoint window a new setpoint.
    bool setpointPushDue() const;
    // The next collection rebuilds every row.
    void rebuildAtNextCollection() { collectedWith_.reset(); }

    // ---- display formats
    void LoadDisplayFormats();
    void SaveDisplayFormats();
    void Button4Click(QObject* sender = nullptr);
    void Button6Click(QObject* sender = nullptr);
    // The decimals box of DataGrid row channelRow; OK stores the chosen pattern.
    void ChooseChannelDecimals(int channelRow);
    static const QStringList& channelDecimalPatterns();
    // The modal decimals box: shown text, patterns, current pattern; the chosen
    // pattern, or nothing on Cancel. Replaceable so tests never open a box.
    std::function<std::optional<QString>(const QString&, const QStringList&, const QString&)> decimalsChooser;

    // ---- channel choice
    void DataGridMouseUp(Qt::MouseButton button, Qt::KeyboardModifiers shift, int x, int y);
    // Setting ManualSetpointBox: ticked, there is no setpoint channel.
    void ManualSetpointBoxClick(QObject* sender = nullptr);
    // Panel14, Panel15 and the reference row as the chosen channels show them.
    void refreshChannelChoice();

    // ---- grid painting
    void DataGridDrawCell(int col, int row, const QRect& rect, GridDrawState state, QPainter& painter);
    void InterfaceGridDrawCell(int col, int row, const QRect& rect, GridDrawState state, QPainter& painter);
    void InfoGridDrawCell(int col, int row, const QRect& rect, GridDrawState state, QPainter& painter);
    void StringGrid1DrawCell(int col, int row, const QRect& rect, GridDrawState state, QPainter& painter);
    void TabControl1Change();
    // One "Run Data" tab per name (the channel names at Start), the first selected.
    void setRunDataTabs(const QStringList& names);
    void PageControl1DrawTab(int index, const QRect& rect, bool active, QPainter& painter);
    void PaintBox2Paint(PaintBox* box, QPainter& painter);
    // Writes the hint of the control under the mouse into the frame's status panel.
    void PaintBox1MouseMove(QWidget* control);

    // ---- units under test
    void StringGrid1MouseUp(Qt::MouseButton button, Qt::KeyboardModifiers shift, int x, int y);
    void StringGrid1KeyPress(QChar& key);
    void Button5Click(QObject* sender = nullptr);

    // ---- trend graph
    void AppendGraphSample();
    void PaintDataloggerGraph(QPainter& painter);
    void ComboBox2Change();
    void ComboBox4Change();
    // Apply: MessageTexts entry 16 unless both limits are numbers with max above min.
    void Button3Click(QObject* sender = nullptr);
    // The Y range of Edit4 and Edit5 when both are numbers and max is above min.
    std::optional<std::pair<double, double>> graphRange() const;
    void ColourGridDrawCell(int col, int row, const QRect& rect, GridDrawState state, QPainter& painter);
    void ColourGridSelectCell(int col, int row, bool& canSelect);
    void ColourGridDblClick();
    // The colour dialog: current colour in, chosen colour or nothing out.
    std::function<std::optional<QColor>(const QColor&)> colourChooser;

    // ---- test parameters
    void TrackBar2Change();
    void TrackBar3Change();
    void TrackBar4Change();

    // ---- the test run (built with the run loop)
    void SpeedButton1Click(QObject* sender = nullptr);
    void SpeedButton2Click(QObject* sender = nullptr);
    void SpeedButton3Click(QObject* sender = nullptr);
    void BitBtn2Click(QObject* sender = nullptr);
    void BitBtn3Click(QObject* sender = nullptr);
    void Timer1Timer();
    void Edit37Change();
    // Whether a test (not logging only) runs: the run loop is on and has setpoints.
    bool testRunning() const;

    // ---- results of the scans and points
    // Every channel record takes the newest readings of the last-scan grid.
    void UpdateChannelRecords();
    // Writes the point just left: comparison line, one record per channel, capture.
    // A file that cannot be written is reported once; the others are still written.
    void CompletePoint();
    // False, after the error box, when the store file could not be written.
    bool AppendStoreFileLine();

    // ---- screen capture at a completed point
    // Saves the stamped picture of the whole screen beside the data block's files;
    // false, after the error box, when it could not be taken or saved.
    bool CaptureScreen();

    // ---- test setup files (built with the setup files)
    void LoadTestSetupDialog();
    void LoadDefaultTestSetup();
    void SaveTestSetupDialog();
    void SaveDefaultTestSetup();
    void ReadTestSetupFile(const QString& fileName);
    // False when the file could not be written (the error box has been shown).
    bool WriteTestSetupFile(const QString& fileName);

    // ---- "Reference Standard" page
    GroupBox* GroupBox12 = nullptr;   // "Reference Temperature Conversion"
    RadioButton* RadioButton1 = nullptr;   // "None"
    RadioButton* RadioButton2 = nullptr;   // polynomial
    RadioButton* RadioButton3 = nullptr;   // thermocouple
    RadioButton* RadioButton4 = nullptr;   // ITS-90
    RadioButton* RadioButton5 = nullptr;   // Callendar Van Dusen
    Edit* Edit22 = nullptr;   // polynomial A to D
    Edit* Edit23 = nullptr;
    Edit* Edit24 = nullptr;
    Edit* Edit25 = nullptr;
    ComboBox* ComboBox7 = nullptr;   // thermocouple type
    ComboBox* ComboBox8 = nullptr;   // output units
    Edit* Edit26 = nullptr;   // thermocouple deviation A to C (microvolts)
    Edit* Edit27 = nullptr;
    Edit* Edit28 = nullptr;
    Edit* Edit29 = nullptr;   // ITS-90 a, b, c, d above the water triple point
    Edit* Edit30 = nullptr;
    Edit* Edit31 = nullptr;
    Edit* Edit32 = nullptr;
    Edit* Edit33 = nullptr;   // ITS-90 a, b below it
    Edit* Edit34 = nullptr;
    Edit* Edit35 = nullptr;   // W Al
    Edit* Edit36 = nullptr;   // Rwtp
    Edit* Edit108 = nullptr;  // Ro
    Edit* Edit110 = nullptr;  // Callendar-Van Dusen A to C
    Edit* Edit111 = nullptr;
    Edit* Edit112 = nullptr;
    Edit* Edit10 = nullptr;   // serial number of the reference standard
    Edit* Edit21 = nullptr;   // "Test Correction" value
    Button* Button7 = nullptr;
    Label* Label73 = nullptr;   // "Result"
    Button* Button1 = nullptr;  // OK
    Button* Button2 = nullptr;  // Cancel

    // Of "ReferenceCoeffs.txt" as last loaded (or as written when it was missing):
    // lines 1 to 4 as texts, line 5 (standard code) and line 7 (output units code).
    QStringList ReferenceCoefficientTexts{QStringLiteral("0"), QStringLiteral("0"), QStringLiteral("1"),
                                          QStringLiteral("0")};
    int ReferenceStandardCode = 0;
    int ReferenceUnitsCode = 0;

    double CorrectReference(double raw);
    void FillReferenceStandardBoxes();
    void LoadReferenceStandard();
    bool SaveReferenceStandard();
    void FillThermocoupleTable();
    void Button1Click(QObject* sender = nullptr);
    void Button2Click(QObject* sender = nullptr);
    void Button7Click(QObject* sender = nullptr);
    // The NIST ITS-90 thermocouple inverse polynomials, filled at creation.
    ThermocoupleInverseCoefficients ThermocoupleInverseTable{};
    // What CorrectReference converts with; changed only by loading the settings file.
    ReferenceStandardSettings ReferenceInEffect;

private:
    // A panel, label or edit whose text a collection reads.
    struct TextPart {
        TextPart() = default;
        explicit TextPart(QObject* component);
        QString text() const;
        QPointer<Panel> panel;
        QPointer<QLabel> label;
        QPointer<QLineEdit> edit;
    };
    // The components a collection reads of one instrument window.
    struct WindowParts {
        QPointer<QObject> window;
        QPointer<StringGrid> grid;
        TextPart currentRowLabel;
        TextPart setpointEdit;
        TextPart portPanel;
        QPointer<StringGrid> valueGrid;
    };
    // One window of a collection: what it read there and where the window's rows went.
    struct CollectedWindow {
        WindowParts parts;
        const StringGrid* grid = nullptr;
        quint64 gridChanges = 0;
        quint64 valueGridChanges = 0;
        QString label;
        QString port;
        QString userName;
        int firstRow = 0;
        int rows = 0;
        void readInputs(const LiveCollectionRow& row);
        bool inputsUnchanged(const LiveCollectionRow& row) const;
    };
    // A window in collection order with its class's collection row (none: the class has none).
    struct OrderedWindow {
        QPointer<Form> window;
        std::shared_ptr<const LiveCollectionRow> row;
    };
    // The settings every live row depends on.
    struct CollectionSettings {
        bool linkEnabled = false;
        int referenceChannel = 0;
        int setpointChannel = 0;
        bool useDefaultFormats = false;
        QString defaultTemperatureFormat;
        QString defaultProbeFormat;
        QStringList channelFormats;
        std::array<QString, PropertyCaptionCount> captions;
    };

    void buildWindow();
    void buildLastDataLoggedPage();
    // The status strip's caption and value pairs in rows as wide as the strip, the strip as
    // high as its rows.
    void layStatusPairs();
    std::vector<std::pair<Label*, Label*>> statusPairs_;
    int statusValueRoom_ = 0;
    void buildTrendGraphPage();
    void buildTestSetupPage();
    void buildTestParametersPage(TabSheet* page);
    void buildDecimalPlacesPage(TabSheet* page);
    void buildInfraredPage(TabSheet* page);
    void buildReferenceStandardPage(TabSheet* page);
    void buildUnitsUnderTestPage();
    void buildStatusPanel();
    void buildPictures();

    WindowParts partsOf(Form* window, const LiveCollectionRow& row);
    CollectionSettings collectionSettings() const;
    bool settingsAsCollected() const;
    // The windows in collection order: ascending Tag, equal Tags in reverse order of the
    // frame's child list. Found again only when the frame's children, their Tags or the
    // registry changed.
    QList<OrderedWindow> collectionOrder();
    // Whether the window's rows of the last collection hold the reference or setpoint channel.
    bool holdsChosenRow(const CollectedWindow& window) const;
    QPointer<Form> setpointChannelWindow_;
    // Its setpoint edit, which a push writes.
    QPointer<QLineEdit> setpointEdit_;
    void collectWindow(QPointer<Form> window, const WindowParts& parts, const LiveCollectionRow& row, int& r,
                       std::vector<char>& formatted);
    void showReference();
    // "Invalid Reference", 0 as corrected value and, for a live row, in its value cell.
    void showInvalidReference(int row);
    void showPerPointLabels();
    void showSetpoint();
    void sizeChannelLists();
    // The tail steps on the given DataGrid rows.
    void applyDefaultFormats(const std::vector<int>& rows);
    void applyChannelFormats(const std::vector<int>& rows, const std::vector<char>& formatted);
    void chooseTriggerChannel(const std::vector<int>& rows);
    QString channelFormat(int row) const;
    QString defaultFormat(const QString& units) const;
    // The pattern the end of this collection gives the row.
    QString collectedFormat(int row, const QString& units) const;
    void setCellIfChanged(StringGrid* grid, int col, int row, const QString& text);

    void putStopDown();
    // Names, as a test starts, the chosen channel that has no reading yet and asks whether
    // to start anyway; true when there is none or the user says Yes.
    bool startWithoutReadings();
    // Whether the chosen row shows no reading yet (or only the missing-reading mark); the
    // reference row as its corrected value shows it.
    bool noReadingYet(int row) const;
    // The spread and offset errors' text while the reference has no reading to judge.
    static QString noReferenceReading();
    void showNoReferenceReading();
    // Their text while a run waits for its first scan, due at that time, and while a run
    // logs without a test: the logger is on, with nothing judged yet or at all.
    static QString firstScanAt(double due);
    static QString noTest();
    // Columns 0 to 3 of every live-grid row into the last-scan grid; with the log
    // time and date too when stamped.
    void copyToLastScanGrid(bool stamped);
    // Ticked "Set Temperature Manually": the user sets each setpoint at a prompt.
    bool manualSetpoints() const { return ManualSetpointBox && ManualSetpointBox->checked(); }
    // The chosen channels as the run uses them: a row beyond the live channels (its
    // window closed, its row no longer logged) is no channel.
    int referenceRow() const;
    int setpointRow() const;
    // The last-scan grid with the live grid's rows, nothing in the rows beyond the channels.
    void sizeLastScanGrid();
    // The spread and offset flags of this scan; within both tolerances, or nothing when
    // the reference reading or its mean does not convert.
    std::optional<bool> judgeTolerances();
    // Back or Forward, at the scan after the click.
    void takePointRequest();
    // The stability state machine: the next state, or the point completed.
    void advanceRunState(bool within);
    void changePoint();
    void applyStartValues(ChannelResultRecord& record, int channelRow) const;
    void resetForNextPoint(ChannelResultRecord& record) const;
    // Serial number of the channel's own row of the units-under-test grid, or nothing
    // when the grid no longer holds that channel there.
    std::optional<QString> unitSerialOf(int recordIndex) const;
    bool runLoopBusy_ = false;
    mutable OwnBoxes ownBoxes_;

    int liveChannels_ = 0;
    int highestRowWritten_ = 0;
    // Live rows whose instrument has given no reading yet (the missing-reading mark
    // stands in their value cell), by row number.
    std::vector<char> withoutReading_;
    bool hasNoReading(int row) const;
    // The row's value as the setpoint and reference texts show it: nothing for a row
    // without a reading.
    QString shownReading(int row) const;
    QHash<const QObject*, WindowParts> partsCache_;
    // The last collection, for the next one to rebuild only what changed since; no
    // settings: the next one rebuilds everything.
    std::vector<CollectedWindow> collected_;
    std::optional<CollectionSettings> collectedWith_;
    quint64 dataGridChanges_ = 0;
    quint64 unitsGridChanges_ = 0;
    std::vector<char> triggerNames_;   // per DataGrid row: its name lets it trigger
    // Per DataGrid row, the name its flag was judged by, and the two captions every flag
    // was judged by: a row rebuilt with the same name under the same captions keeps its flag.
    std::vector<std::optional<QString>> triggerNamesJudged_;
    QString triggerSetpointCaption_;
    QString triggerProcVarCaption_;
    QList<OrderedWindow> order_;
    QList<Form*> orderChildren_;
    std::vector<int> orderTags_;
    quint64 orderRegistryChanges_ = 0;
    bool orderKnown_ = false;
    QStringList formatsShown_;
    QList<QColor> coloursShown_;
    int collectionDepth_ = 0;
    bool interrupted_ = false;
    bool collectionDue_ = false;
    std::unique_ptr<BalloonTipWindow> tips_;
    int colourRow_ = 0;
    int unitsCol_ = -1;
    int unitsRow_ = -1;
};
