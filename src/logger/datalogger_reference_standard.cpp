// The "Reference Standard" page: the choice of reference standard, its settings
// file and the correction of the reference channel.

#include "logger/datalogger_window.h"
#include "logger/datalogger_page_parts.h"

#include "forms/forms.h"
#include "platform/dialogs.h"
#include "platform/file_access.h"
#include "platform/number_text.h"
#include "services/text_tables.h"

#include <QFileInfo>

#include <algorithm>

namespace {

// DynamicCaptions entries of the page's boxes.
constexpr int ThermocoupleCaption = 41;
constexpr int MillivoltsCaption = 44;

std::array<RadioButton*, 5> standardButtons(const TDataloggerWindow& w)
{
    // In the order of ReferenceStandardKind.
    return {w.RadioButton1, w.RadioButton2, w.RadioButton3, w.RadioButton4, w.RadioButton5};
}

std::array<Edit*, 4> polynomialBoxes(const TDataloggerWindow& w) { return {w.Edit22, w.Edit23, w.Edit24, w.Edit25}; }
std::array<Edit*, 3> thermocoupleBoxes(const TDataloggerWindow& w) { return {w.Edit26, w.Edit27, w.Edit28}; }
std::array<Edit*, 8> its90Boxes(const TDataloggerWindow& w)
{
    return {w.Edit29, w.Edit30, w.Edit31, w.Edit32, w.Edit33, w.Edit34, w.Edit35, w.Edit36};
}
std::array<Edit*, 4> callendarVanDusenBoxes(const TDataloggerWindow& w)
{
    return {w.Edit110, w.Edit111, w.Edit112, w.Edit108};
}

template <std::size_t N>
std::array<QString, N> textsOf(const std::array<Edit*, N>& boxes)
{
    std::array<QString, N> texts;
    std::transform(boxes.begin(), boxes.end(), texts.begin(), [](const Edit* box) { return box->text(); });
    return texts;
}

template <std::size_t N>
void setTexts(const std::array<Edit*, N>& boxes, const std::array<QString, N>& texts)
{
    for (std::size_t i = 0; i < N; ++i)
        boxes[i]->setText(texts[i]);
}

ReferenceStandardEntries entriesShown(const TDataloggerWindow& w)
{
    ReferenceStandardEntries entries;
    const auto buttons = standardButtons(w);
    const auto chosen = std::find_if(buttons.begin(), buttons.end(), [](const RadioButton* b) { return b->checked(); });
    if (chosen != buttons.end())
        entries.kind = ReferenceStandardKind(chosen - buttons.begin());
    entries.polynomial = textsOf(polynomialBoxes(w));
    entries.thermocouple = textsOf(thermocoupleBoxes(w));
    entries.its90 = textsOf(its90Boxes(w));
    entries.callendarVanDusen = textsOf(callendarVanDusenBoxes(w));
    entries.thermocoupleType = std::max(0, w.ComboBox7->itemIndex());
    const int units = w.ComboBox8->itemIndex();
    entries.outputUnits = units >= 0 ? units : 1;
    entries.serialNumber = w.Edit10->text();
    return entries;
}

// "None" chosen and every coefficient box at its cleared text.
void clearStandardBoxes(TDataloggerWindow& w)
{
    const ReferenceStandardEntries cleared;
    w.RadioButton1->setChecked(true);
    setTexts(polynomialBoxes(w), cleared.polynomial);
    setTexts(thermocoupleBoxes(w), cleared.thermocouple);
    setTexts(its90Boxes(w), cleared.its90);
    setTexts(callendarVanDusenBoxes(w), cleared.callendarVanDusen);
}

void showEntries(TDataloggerWindow& w, const ReferenceStandardEntries& entries)
{
    standardButtons(w)[std::size_t(entries.kind)]->setChecked(true);
    setTexts(polynomialBoxes(w), entries.polynomial);
    setTexts(thermocoupleBoxes(w), entries.thermocouple);
    setTexts(its90Boxes(w), entries.its90);
    setTexts(callendarVanDusenBoxes(w), entries.callendarVanDusen);
    if (entries.kind == ReferenceStandardKind::Thermocouple)
        w.ComboBox7->setItemIndex(entries.thermocoupleType);
    w.ComboBox8->setItemIndex(entries.outputUnits);
    w.Edit10->setText(entries.serialNumber);
}

enum class SaveOutcome { Saved, Refused, WriteFailed };

SaveOutcome saveReferenceStandard(const TDataloggerWindow& w)
{
    const ReferenceStandardEntries entries = entriesShown(w);
    if (const std::optional<int> refused = FirstRefusedReferenceEntry(entries)) {
        w.boxes().information(MessageTexts[std::size_t(*refused)].current);
        return SaveOutcome::Refused;
    }
    QString reason;
    if (writeWholeFile(w.ReferenceCoeffsPath, ReferenceCoeffsFileBytes(ReferenceStandardLines(entries)), &reason))
        return SaveOutcome::Saved;
    w.boxes().error(QStringLiteral("Cannot create file \"%1\". %2").arg(w.ReferenceCoeffsPath, reason));
    return SaveOutcome::WriteFailed;
}

// The file's lines, or nothing after the error box when it cannot be read.
std::optional<QStringList> readReferenceCoeffs(const QString& path, Dialogs& boxes)
{
    const FileContents file = readRegularFile(path, SettingsFileMaxSize);
    if (file.ok())
        return ReferenceCoeffsFileLines(file.bytes);
    boxes.error(QStringLiteral("Cannot open file \"%1\". %2").arg(path, file.error));
    return std::nullopt;
}

// Coefficient boxes are wider than the other pages' boxes.
Edit* box(QWidget* parent, const QString& name, int left, int top, int width = 100)
{
    return makeEdit(parent, name, left, top, width);
}

RadioButton* standardButton(QWidget* parent, const QString& name, const QString& text, int top)
{
    auto* button = new RadioButton(parent, name);
    button->setCaption(text);
    button->setBounds(10, top, 520, 20);
    return button;
}

ComboBox* listBox(QWidget* parent, const QString& name, int left, int top, int width)
{
    auto* combo = new ComboBox(parent, name);
    combo->setStyle(ComboStyle::DropDownList);
    combo->setIgnoreTypedKeys(true);
    combo->setBounds(left, top, width, 21);
    return combo;
}

// A row of coefficient boxes, each under its caption "Coeff A", "Coeff B" ...
template <std::size_t N>
void coefficientRow(QWidget* parent, const QString& prefix, const std::array<Edit**, N>& boxes,
                    const std::array<QString, N>& names, int top)
{
    for (std::size_t i = 0; i < N; ++i) {
        const QString letter = QString(QChar('A' + int(i)));
        const int left = 30 + int(i) * 110;
        makeLabel(parent, prefix + QStringLiteral("Coeff") + letter + QStringLiteral("Caption"),
                QStringLiteral("Coeff ") + letter, left, top);
        *boxes[i] = box(parent, names[i], left, top + 16);
    }
}

} // namespace

void TDataloggerWindow::buildReferenceStandardPage(TabSheet* page)
{
    GroupBox12 = new GroupBox(page, QStringLiteral("GroupBox12"));
    GroupBox12->setCaption(QStringLiteral("Reference Temperature Conversion"));
    GroupBox12->setBounds(50, 8, 860, 560);
    QWidget* group = GroupBox12;

    // One parent for the five buttons makes them one group.
    RadioButton1 = standardButton(group, QStringLiteral("RadioButton1"), QStringLiteral("None"), 22);
    RadioButton1->setChecked(true);

    RadioButton2 = standardButton(group, QStringLiteral("RadioButton2"),
                                  QStringLiteral("Correct Standard Value - using regression polynomial curve-fit"), 48);
    coefficientRow<4>(group, QStringLiteral("Polynomial"), {&Edit22, &Edit23, &Edit24, &Edit25},
                      {QStringLiteral("Edit22"), QStringLiteral("Edit23"), QStringLiteral("Edit24"),
                       QStringLiteral("Edit25")},
                      72);

    RadioButton3 = standardButton(group, QStringLiteral("RadioButton3"), QStringLiteral("Thermocouple"), 122);
    makeLabel(group, QStringLiteral("ThermocoupleTypeCaption"), QStringLiteral("Type"), 30, 146);
    ComboBox7 = listBox(group, QStringLiteral("ComboBox7"), 30, 162, 180);
    makeLabel(group, QStringLiteral("OutputUnitsCaption"), QStringLiteral("Output Units"), 250, 146);
    ComboBox8 = listBox(group, QStringLiteral("ComboBox8"), 250, 162, 120);
    coefficientRow<3>(group, QStringLiteral("Thermocouple"), {&Edit26, &Edit27, &Edit28},
                      {QStringLiteral("Edit26"), QStringLiteral("Edit27"), QStringLiteral("Edit28")}, 192);
    makeLabel(group, QStringLiteral("MicrovoltsNote"),
            QStringLiteral("Note:  Calibration Coefficients - must be calculated using MICROVOLTS"), 360, 211);

    RadioButton4 = standardButton(group, QStringLiteral("RadioButton4"), QStringLiteral("ITS-90"), 242);
    makeLabel(group, QStringLiteral("AboveWaterTpCaption"), QStringLiteral("Above Water TP"), 30, 266);
    coefficientRow<4>(group, QStringLiteral("Above"), {&Edit29, &Edit30, &Edit31, &Edit32},
                      {QStringLiteral("Edit29"), QStringLiteral("Edit30"), QStringLiteral("Edit31"),
                       QStringLiteral("Edit32")},
                      284);
    makeLabel(group, QStringLiteral("BelowWaterTpCaption"), QStringLiteral("Below Water TP"), 30, 328);
    coefficientRow<2>(group, QStringLiteral("Below"), {&Edit33, &Edit34},
                      {QStringLiteral("Edit33"), QStringLiteral("Edit34")}, 346);
    makeLabel(group, QStringLiteral("WAlCaption"), QStringLiteral("W Al"), 250, 346);
    Edit35 = box(group, QStringLiteral("Edit35"), 250, 362);
    makeLabel(group, QStringLiteral("RwtpCaption"), QStringLiteral("Rwtp"), 360, 346);
    Edit36 = box(group, QStringLiteral("Edit36"), 360, 362);

    RadioButton5 = standardButton(group, QStringLiteral("RadioButton5"), QStringLiteral("Callendar Van Dusen"), 398);
    coefficientRow<3>(group, QStringLiteral("Cvd"), {&Edit110, &Edit111, &Edit112},
                      {QStringLiteral("Edit110"), QStringLiteral("Edit111"), QStringLiteral("Edit112")}, 422);
    makeLabel(group, QStringLiteral("RoCaption"), QStringLiteral("Ro"), 360, 422);
    Edit108 = box(group, QStringLiteral("Edit108"), 360, 438);

    makeLabel(group, QStringLiteral("SerialNumberCaption"), QStringLiteral("Serial Number"), 10, 482);
    Edit10 = box(group, QStringLiteral("Edit10"), 110, 478, 200);

    Edit21 = box(group, QStringLiteral("Edit21"), 600, 40);
    Edit21->setText(QStringLiteral("3609.5"));
    Button7 = new Button(group, QStringLiteral("Button7"));
    Button7->setCaption(QStringLiteral("Test Correction"));
    Button7->setBounds(710, 38, 120, 25);
    Button7->onClick = [this] { Button7Click(Button7); };
    Label73 = makeLabel(group, QStringLiteral("Label73"), QStringLiteral("Result"), 600, 72);

    Button1 = new Button(group, QStringLiteral("Button1"));
    Button1->setCaption(QStringLiteral("OK"));
    Button1->setBounds(10, 520, 75, 25);
    Button1->onClick = [this] { Button1Click(Button1); };
    Button2 = new Button(group, QStringLiteral("Button2"));
    Button2->setCaption(QStringLiteral("Cancel"));
    Button2->setBounds(95, 520, 75, 25);
    Button2->onClick = [this] { Button2Click(Button2); };

    clearStandardBoxes(*this);
}

void TDataloggerWindow::FillReferenceStandardBoxes()
{
    QStringList types;
    for (char letter : ThermocoupleTypeLetters)
        types << QStringLiteral("Type %1 ").arg(QChar(letter)) + dynamicCaption(ThermocoupleCaption);
    ComboBox7->setItems(types);
    ComboBox7->setItemIndex(0);
    ComboBox8->setItems({dynamicCaption(MillivoltsCaption), dynamicCaption(MillivoltsCaption + 1),
                         dynamicCaption(MillivoltsCaption + 2)});
    ComboBox8->setItemIndex(1);
}

void TDataloggerWindow::FillThermocoupleTable() { ThermocoupleInverseTable = thermocoupleInverseTable(); }

double TDataloggerWindow::CorrectReference(double raw)
{
    if (ReferenceInEffect.kind == ReferenceStandardKind::Its90 && ReferenceChannel > 0)
        setCellIfChanged(DataGrid, 2, ReferenceChannel, QStringLiteral("Cel"));
    return ConvertReference(ReferenceInEffect, raw);
}

void TDataloggerWindow::LoadReferenceStandard()
{
    StringGrid4->setColCount(2);
    clearStandardBoxes(*this);

    QStringList lines;
    if (!QFileInfo::exists(ReferenceCoeffsPath)) {
        // Recreated with the "None" column, which then takes effect as written.
        SaveReferenceStandard();
        lines = ReferenceStandardLines(entriesShown(*this));
    } else if (const std::optional<QStringList> read = readReferenceCoeffs(ReferenceCoeffsPath, boxes())) {
        lines = *read;
    } else {
        // Unreadable: "None" shows and takes effect, and the file is left as it is.
        lines = ReferenceStandardLines(entriesShown(*this));
    }

    const LoadedReferenceStandard loaded = ReadReferenceStandard(lines);
    ReferenceInEffect = loaded.settings;
    ReferenceCoefficientTexts = loaded.coefficientTexts;
    ReferenceStandardCode = loaded.standardCode;
    ReferenceUnitsCode = loaded.unitsCode;
    showEntries(*this, loaded.entries);
    for (int entry : loaded.invalidCoefficientMessages)
        boxes().information(MessageTexts[std::size_t(entry)].current);
}

bool TDataloggerWindow::SaveReferenceStandard() { return saveReferenceStandard(*this) == SaveOutcome::Saved; }

void TDataloggerWindow::Button1Click(QObject*)
{
    // A refused box shows the saved settings again; a failed write keeps what was typed.
    if (saveReferenceStandard(*this) != SaveOutcome::WriteFailed)
        LoadReferenceStandard();
}

void TDataloggerWindow::Button2Click(QObject*) { LoadReferenceStandard(); }

void TDataloggerWindow::Button7Click(QObject*)
{
    double value = 0.0;
    if (!parseNumber(Edit21->text(), value)) {
        boxes().error(QStringLiteral("'%1' is not a valid floating point value").arg(Edit21->text()));
        return;
    }
    Label73->setCaption(formatGeneral(CorrectReference(value)));
}
