// The live channel collection: every logged row of every instrument window becomes a
// row of DataGrid, judged for the setpoint and reference choice, and the setpoint of
// a test reaches its instrument from here.

#include "logger/datalogger_window.h"

#include "app/frame_state.h"
#include "app/text_tables.h"
#include "forms/forms.h"
#include "interface/device_registry.h"
#include "logger/setpoint_receiver.h"
#include "platform/number_text.h"

#include <QLabel>
#include <QLineEdit>
#include <algorithm>
#include <array>

namespace {

constexpr int ClearedRows = 20;
constexpr int ProcVarCaption = 31;
constexpr int SetpointCaption = 32;


QString textOf(const QObject* component)
{
    if (auto* panel = dynamic_cast<const Panel*>(component))
        return panel->caption();
    if (auto* label = qobject_cast<const QLabel*>(component))
        return label->text();
    if (auto* edit = qobject_cast<const QLineEdit*>(component))
        return edit->text();
    return {};
}

// A case-sensitive containment test in which an empty word (an untranslated or blank
// caption) counts as no word rather than as part of every name.
bool containsWord(const QString& name, const QString& word)
{
    return !word.isEmpty() && name.contains(word);
}

// The windows in collection order: ascending Tag, equal Tags in reverse order of the
// frame's child list. Windows whose Tag is above the number of children (after others
// closed) keep their place by Tag.
QList<QPointer<Form>> collectionOrder()
{
    QList<QPointer<Form>> order;
    MdiFrame* frame = mdiFrame();
    if (!frame)
        return order;
    const QList<Form*> children = frame->mdiChildren();
    for (auto it = children.crbegin(); it != children.crend(); ++it) {
        if ((*it)->tag() >= 1)
            order << *it;
    }
    std::stable_sort(order.begin(), order.end(),
                     [](const QPointer<Form>& a, const QPointer<Form>& b) { return a->tag() < b->tag(); });
    return order;
}

} // namespace

void TDataloggerWindow::setCellIfChanged(StringGrid* grid, int col, int row, const QString& text)
{
    if (grid->cells(col, row) != text)
        grid->setCell(col, row, text);
}

TDataloggerWindow::WindowParts TDataloggerWindow::partsOf(Form* window, const LiveCollectionRow& row)
{
    auto cached = partsCache_.constFind(window);
    if (cached != partsCache_.constEnd() && cached->window == window)
        return *cached;
    const auto find = [window](const QString& name) -> QObject* {
        return name.isEmpty() ? nullptr : window->findChild<QObject*>(name);
    };
    WindowParts parts;
    parts.window = window;
    parts.grid = dynamic_cast<StringGrid*>(find(row.readingGrid));
    parts.currentRowLabel = find(row.currentRowLabelName);
    parts.setpointEdit = find(QStringLiteral("Edit1"));
    parts.portPanel = find(row.portPanel);
    parts.valueGrid = dynamic_cast<StringGrid*>(find(row.convertedValueGrid));
    partsCache_.insert(window, parts);
    return parts;
}

void TDataloggerWindow::CollectDeviceReadings()
{
    if (AppClosing)
        return;
    QPointer<TDataloggerWindow> self(this);
    for (auto it = partsCache_.begin(); it != partsCache_.end();)
        it = it->window ? std::next(it) : partsCache_.erase(it);

    setpointChannelWindow_ = nullptr;
    int r = 1;
    // Rows whose value the loop already wrote in its final pattern.
    std::vector<char> formatted(1, 0);
    for (const QPointer<Form>& window : collectionOrder()) {
        if (!window)
            continue;
        const WindowClassEntry* entry = deviceRegistry().windowClass(window->className());
        if (!entry || !entry->liveCollection)
            continue;
        const LiveCollectionRow row = *entry->liveCollection;
        if (row.onlyWithLink && !LinkEnabled)
            continue;
        collectWindow(window, row, r, formatted);
        if (!self)
            return;
    }

    liveChannels_ = r - 1;
    const int lastCleared = std::max(ClearedRows, highestRowWritten_);
    for (int row = r; row <= lastCleared; ++row) {
        for (int col = 0; col <= 8; ++col)
            setCellIfChanged(DataGrid, col, row, QString());
    }
    highestRowWritten_ = liveChannels_;
    // One blank data row stays on show when there is no channel.
    DataGrid->setRowCount(std::max(liveChannels_ + 1, 2));

    showReference();
    showPerPointLabels();
    showSetpoint();
    sizeChannelLists();
    if (UseDefaultFormats)
        applyDefaultFormats();
    applyChannelFormats(formatted);

    ColourGrid->setRowCount(liveChannels_);
    ColourGrid->invalidate();
    StringGrid1->setRowCount(DataGrid->rowCount());
    for (int row = 1; row < StringGrid1->rowCount(); ++row)
        setCellIfChanged(StringGrid1, 0, row, DataGrid->cells(0, row));

    chooseTriggerChannel();
    refreshChannelChoice();
    DataGrid->invalidate();
}

void TDataloggerWindow::collectWindow(QPointer<Form> window, const LiveCollectionRow& row, int& r,
                                      std::vector<char>& formatted)
{
    using Kind = LiveCollectionRow::Kind;
    using Label = LiveCollectionRow::CurrentRowLabel;
    const WindowParts parts = partsOf(window, row);
    QPointer<TDataloggerWindow> self(this);

    // Read once per window; a send may change them, so they are read again after one.
    QString port;
    QString userName;
    bool labelIsNumber = false;
    int labelledRow = 0;
    const auto readWindowTexts = [&] {
        port = textOf(parts.portPanel);
        userName = textOf(parts.setpointEdit);
        labelledRow = textOf(parts.currentRowLabel).toInt(&labelIsNumber);
    };
    readWindowTexts();

    for (int i = 1; window && parts.grid && i < parts.grid->rowCount(); ++i) {
        StringGrid* grid = parts.grid;
        if (grid->cells(row.logFlagColumn, i) != QLatin1String("TRUE"))
            continue;

        std::array<QString, 9> cells;
        const QString rowName = grid->cells(0, i);
        const QString number = QString::number(r);
        switch (row.nameForm) {
        case LiveCollectionRow::NameForm::PortAfterName:
            cells[0] = number + row.groupPrefix + rowName + QLatin1Char(' ') + port;
            break;
        case LiveCollectionRow::NameForm::NoPort:
            cells[0] = number + row.groupPrefix + rowName;
            break;
        case LiveCollectionRow::NameForm::Universal:
            cells[0] = number + QLatin1Char(' ') + userName + QLatin1Char(' ') + rowName + QLatin1Char(' ') + port;
            break;
        case LiveCollectionRow::NameForm::RowNameOnly:
            cells[0] = rowName;
            break;
        }
        cells[1] = grid->cells(1, i);
        if (parts.valueGrid) {
            const QString converted = parts.valueGrid->cells(2, i);
            if (!converted.isEmpty())
                cells[1] = converted;
        }
        cells[2] = grid->cells(2, i);
        cells[3] = grid->cells(3, i);
        if (row.copiesDate)
            cells[4] = grid->cells(4, i);
        if (row.markWrittenFirst)
            cells[5] = QStringLiteral("*");

        // The value goes in as the end of the collection would leave it, so a reading
        // is written once. The reference and setpoint rows keep their raw text until
        // the end, where the reference correction and the setpoint display read it.
        if (formatted.size() <= std::size_t(r))
            formatted.resize(std::size_t(r) + 1, 0);
        formatted[std::size_t(r)] = 0;
        double value = 0;
        if (r != ReferenceChannel && r != SetpointChannel && !cells[1].isEmpty() && parseNumber(cells[1], value)) {
            cells[1] = formatNumber(collectedFormat(r, cells[2]), value);
            formatted[std::size_t(r)] = 1;
        }

        bool setpointRow = false;
        if (row.kind == Kind::ReadingSource) {
            cells[6] = QStringLiteral("TRUE");
            cells[7] = QStringLiteral("FALSE");
        } else {
            const QString& name = cells[0];
            bool referenceRow = std::any_of(row.referenceWords.cbegin(), row.referenceWords.cend(),
                                            [&name](const QString& word) { return containsWord(name, word); });
            for (int caption : row.referencePropertyCaptions)
                referenceRow = referenceRow || containsWord(name, propertyCaption(caption));
            if (referenceRow) {
                cells[6] = QStringLiteral("TRUE");
                cells[7] = QStringLiteral("FALSE");
            }
            setpointRow = name.contains(QLatin1String("Setpoint")) || containsWord(name, propertyCaption(SetpointCaption));
            if (setpointRow) {
                cells[6] = QStringLiteral("FALSE");
                cells[7] = QStringLiteral("TRUE");
            }
        }
        for (int col = 0; col <= 8; ++col) {
            if (col != 5)
                setCellIfChanged(DataGrid, col, r, cells[std::size_t(col)]);
        }

        // Edit1 is written before the send, so a collection nested inside the send finds
        // the setpoint already there and does not send it again.
        if (setpointRow && row.kind == Kind::SetpointSource && r == SetpointChannel) {
            setpointChannelWindow_ = window;
            auto* edit = qobject_cast<QLineEdit*>(parts.setpointEdit.data());
            const QString text = formatGeneral(CurrentSetpoint);
            if (edit && text != edit->text() && SendSetpoint) {
                edit->setText(text);
                if (auto* receiver = dynamic_cast<SetpointReceiver*>(window.data()))
                    receiver->Button8Click(this);
                if (!self)
                    return;
                if (!window || !parts.grid)
                    break;
                readWindowTexts();
            }
        }

        switch (row.currentRowLabel) {
        case Label::None:
            cells[5].clear();
            break;
        case Label::AlwaysMarked:
            cells[5] = QStringLiteral("*");
            break;
        case Label::OneBased:
        case Label::ZeroBased:
            if (labelIsNumber) {
                const int expected = row.currentRowLabel == Label::OneBased ? i : i - 1;
                cells[5] = labelledRow == expected ? QStringLiteral("*") : QString();
            }
            break;
        }
        setCellIfChanged(DataGrid, 5, r, cells[5]);
        highestRowWritten_ = std::max(highestRowWritten_, r);
        ++r;
    }
}

QString TDataloggerWindow::channelFormat(int row) const
{
    if (row >= 1 && row <= ChannelFormats.size() && !ChannelFormats[row - 1].isEmpty())
        return ChannelFormats[row - 1];
    // A row beyond the previous collection: the pattern this collection will give it.
    return collectedFormat(row, DataGrid->cells(2, row));
}

QString TDataloggerWindow::defaultFormat(const QString& units) const
{
    const QString lower = units.toLower();
    const bool probe = lower.contains(QLatin1String("probe")) || lower.contains(QLatin1String("ohm"))
                       || lower.contains(QLatin1String("volt"));
    return probe ? DefaultProbeFormat : DefaultTemperatureFormat;
}

QString TDataloggerWindow::collectedFormat(int row, const QString& units) const
{
    if (UseDefaultFormats)
        return defaultFormat(units);
    if (row >= 1 && row <= ChannelFormats.size() && !ChannelFormats[row - 1].isEmpty())
        return ChannelFormats[row - 1];
    return QStringLiteral("0.000000");
}

void TDataloggerWindow::showReference()
{
    if (ReferenceChannel < 1) {
        Panel15->setCaption(dynamicCaption(8));
        return;
    }
    const int row = referenceRow();
    if (row == 0) {
        showInvalidReference(0);
        return;
    }
    const QString rawText = DataGrid->cells(1, row);
    Label30->setCaption(rawText);
    const QString pattern = channelFormat(row);
    double raw = 0;
    const QString rawShown = parseNumber(rawText, raw) ? formatNumber(pattern, raw) : QString();
    if (rawShown.isEmpty()) {
        showInvalidReference(row);
        return;
    }
    Label29->setCaption(rawShown);
    const double corrected = CorrectReference(raw);
    const QString cell = formatNumber(pattern, corrected);
    const QString shown = formatNumber(DefaultTemperatureFormat, corrected);
    if (cell.isEmpty() || shown.isEmpty()) {
        const QString fallback = formatNumber(QStringLiteral("0.0000000"), raw);
        setCellIfChanged(DataGrid, 1, row, fallback);
        Panel15->setCaption(QStringLiteral("Reference = ") + fallback);
    } else {
        setCellIfChanged(DataGrid, 1, row, cell);
        Panel15->setCaption(QStringLiteral("Reference = ") + shown);
    }
    CorrectedReference = corrected;
}

void TDataloggerWindow::showInvalidReference(int row)
{
    if (row != 0)
        setCellIfChanged(DataGrid, 1, row, QStringLiteral("0.000000"));
    CorrectedReference = 0;
    Panel15->setCaption(dynamicCaption(7));
}

void TDataloggerWindow::showPerPointLabels()
{
    if (PointTexts1.isEmpty() || PointTexts2.isEmpty())
        return;
    if (CurrentPoint < 0 || CurrentPoint >= PointTexts1.size() || CurrentPoint >= PointTexts2.size())
        return;
    Label95->setCaption(PointTexts1[CurrentPoint]);
    Label96->setCaption(PointTexts2[CurrentPoint]);
}

void TDataloggerWindow::showSetpoint()
{
    const int row = setpointRow();
    if (!ManualSetpointBox || (row == 0 && !ManualSetpointBox->checked())) {
        Panel14->setCaption(dynamicCaption(9));
        return;
    }
    if (row > 0)
        Panel14->setCaption(QStringLiteral("Setpoint = ") + DataGrid->cells(1, row));
    if (ManualSetpointBox->checked())
        Panel14->setCaption(QStringLiteral("Setpoint = ") + StringGrid4->cells(1, CurrentPoint + 1));
}

void TDataloggerWindow::sizeChannelLists()
{
    const int channels = liveChannels_;
    while (TraceColours.size() > channels)
        TraceColours.removeLast();
    while (TraceColours.size() < channels)
        TraceColours << QColor(Qt::black);
    DataloggerGraphHistory.setChannelCount(channels);
    while (ChannelFormats.size() > channels)
        ChannelFormats.removeLast();
    while (ChannelFormats.size() < channels)
        ChannelFormats << QString();
    for (QString& pattern : ChannelFormats) {
        if (pattern.isEmpty() && !UseDefaultFormats)
            pattern = QStringLiteral("0.000000");
    }
}

void TDataloggerWindow::applyDefaultFormats()
{
    for (int k = 0; k < ChannelFormats.size(); ++k)
        ChannelFormats[k] = defaultFormat(DataGrid->cells(2, k + 1));
}

void TDataloggerWindow::applyChannelFormats(const std::vector<char>& formatted)
{
    for (int k = 0; k < ChannelFormats.size(); ++k) {
        if (std::size_t(k + 1) < formatted.size() && formatted[std::size_t(k + 1)])
            continue;
        const QString text = DataGrid->cells(1, k + 1);
        double value = 0;
        if (!text.isEmpty() && parseNumber(text, value))
            setCellIfChanged(DataGrid, 1, k + 1, formatNumber(ChannelFormats[k], value));
    }
}

void TDataloggerWindow::chooseTriggerChannel()
{
    const QString setpointWord = propertyCaption(SetpointCaption).toLower();
    const QString procVarWord = propertyCaption(ProcVarCaption).toLower();
    TriggerChannel = 2;
    for (int row = 1; row <= liveChannels_; ++row) {
        const QString name = DataGrid->cells(0, row).toLower();
        if (containsWord(name, setpointWord) || containsWord(name, procVarWord))
            continue;
        if (DataGrid->cells(1, row).contains(QLatin1String("-1000")))
            continue;
        TriggerChannel = row;
        break;
    }
    Edit37->setText(DataGrid->cells(1, TriggerChannel));
    Label79->setCaption(QStringLiteral("Datalogger trigger channel: ") + DataGrid->cells(0, TriggerChannel));
}
