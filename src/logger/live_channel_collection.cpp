// The live channel collection: every logged row of every instrument window becomes a
// row of DataGrid, judged for the setpoint and reference choice, and the setpoint of
// a test reaches its instrument from here.

#include "logger/datalogger_window.h"

#include "devices/common/codecs/reply_values.h"
#include "forms/forms.h"
#include "interface/device_registry.h"
#include "platform/number_text.h"
#include "services/frame_state.h"
#include "services/setpoint_receiver.h"
#include "services/text_tables.h"

#include <QLabel>
#include <QLineEdit>
#include <algorithm>
#include <array>

namespace {

constexpr int ClearedRows = 20;
constexpr int ProcVarCaption = 31;
constexpr int SetpointCaption = 32;


// A case-sensitive containment test in which an empty word (an untranslated or blank
// caption) counts as no word rather than as part of every name.
bool containsWord(const QString& name, const QString& word)
{
    return !word.isEmpty() && name.contains(word);
}

} // namespace

void TDataloggerWindow::setCellIfChanged(StringGrid* grid, int col, int row, const QString& text)
{
    // Outside a collection the read first brings in a collection that is due. Inside
    // one there is none to bring in, and the grid leaves a cell holding the text as it is.
    if (collectionDepth_ == 0 && grid->cells(col, row) == text)
        return;
    grid->setCell(col, row, text);
}

TDataloggerWindow::TextPart::TextPart(QObject* component)
{
    if (auto* p = dynamic_cast<Panel*>(component))
        panel = p;
    else if (auto* l = qobject_cast<QLabel*>(component))
        label = l;
    else if (auto* e = qobject_cast<QLineEdit*>(component))
        edit = e;
}

QString TDataloggerWindow::TextPart::text() const
{
    if (panel)
        return panel->caption();
    if (label)
        return label->text();
    if (edit)
        return edit->text();
    return {};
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
    parts.currentRowLabel = TextPart(find(row.currentRowLabelName));
    parts.setpointEdit = TextPart(find(QStringLiteral("Edit1")));
    parts.portPanel = TextPart(find(row.portPanel));
    parts.valueGrid = dynamic_cast<StringGrid*>(find(row.convertedValueGrid));
    partsCache_.insert(window, parts);
    return parts;
}

QList<TDataloggerWindow::OrderedWindow> TDataloggerWindow::collectionOrder()
{
    MdiFrame* frame = mdiFrame();
    const QList<Form*> children = frame ? frame->mdiChildren() : QList<Form*>();
    const DeviceRegistry& registry = deviceRegistry();
    bool known = orderKnown_ && children == orderChildren_ && registry.changeCount() == orderRegistryChanges_
                 && orderTags_.size() == std::size_t(children.size());
    for (qsizetype i = 0; known && i < children.size(); ++i)
        known = children[i]->tag() == orderTags_[std::size_t(i)];
    for (const OrderedWindow& ordered : std::as_const(order_))
        known = known && ordered.window;
    if (known)
        return order_;

    // Windows whose Tag is above the number of children (after others closed) keep
    // their place by Tag.
    QList<OrderedWindow> order;
    for (auto it = children.crbegin(); it != children.crend(); ++it) {
        if ((*it)->tag() < 1)
            continue;
        OrderedWindow ordered{*it, nullptr};
        const WindowClassEntry* entry = registry.windowClass((*it)->className());
        if (entry && entry->liveCollection)
            ordered.row = std::make_shared<const LiveCollectionRow>(*entry->liveCollection);
        order << ordered;
    }
    std::stable_sort(order.begin(), order.end(), [](const OrderedWindow& a, const OrderedWindow& b) {
        return a.window->tag() < b.window->tag();
    });
    order_ = order;
    orderChildren_ = children;
    orderTags_.clear();
    for (const Form* child : children)
        orderTags_.push_back(child->tag());
    orderRegistryChanges_ = registry.changeCount();
    orderKnown_ = true;
    return order;
}

bool TDataloggerWindow::settingsAsCollected() const
{
    if (!collectedWith_)
        return false;
    const CollectionSettings& s = *collectedWith_;
    if (s.linkEnabled != LinkEnabled || s.referenceChannel != ReferenceChannel || s.setpointChannel != SetpointChannel
        || s.useDefaultFormats != UseDefaultFormats || s.defaultTemperatureFormat != DefaultTemperatureFormat
        || s.defaultProbeFormat != DefaultProbeFormat || s.channelFormats != ChannelFormats)
        return false;
    for (std::size_t i = 0; i < PropertyCaptions.size(); ++i) {
        if (s.captions[i] != PropertyCaptions[i].current)
            return false;
    }
    return true;
}

TDataloggerWindow::CollectionSettings TDataloggerWindow::collectionSettings() const
{
    CollectionSettings settings;
    settings.linkEnabled = LinkEnabled;
    settings.referenceChannel = ReferenceChannel;
    settings.setpointChannel = SetpointChannel;
    settings.useDefaultFormats = UseDefaultFormats;
    settings.defaultTemperatureFormat = DefaultTemperatureFormat;
    settings.defaultProbeFormat = DefaultProbeFormat;
    settings.channelFormats = ChannelFormats;
    for (std::size_t i = 0; i < PropertyCaptions.size(); ++i)
        settings.captions[i] = PropertyCaptions[i].current;
    return settings;
}

void TDataloggerWindow::CollectedWindow::readInputs(const LiveCollectionRow& row)
{
    using Label = LiveCollectionRow::CurrentRowLabel;
    using Name = LiveCollectionRow::NameForm;
    grid = parts.grid.data();
    gridChanges = parts.grid ? parts.grid->changeCount() : 0;
    valueGridChanges = parts.valueGrid ? parts.valueGrid->changeCount() : 0;
    if (row.currentRowLabel == Label::OneBased || row.currentRowLabel == Label::ZeroBased)
        label = parts.currentRowLabel.text();
    if (row.nameForm == Name::PortAfterName || row.nameForm == Name::Universal)
        port = parts.portPanel.text();
    if (row.nameForm == Name::Universal)
        userName = parts.setpointEdit.text();
}

bool TDataloggerWindow::CollectedWindow::inputsUnchanged(const LiveCollectionRow& row) const
{
    using Label = LiveCollectionRow::CurrentRowLabel;
    using Name = LiveCollectionRow::NameForm;
    if (parts.grid.data() != grid || (grid && grid->changeCount() != gridChanges))
        return false;
    if ((parts.valueGrid ? parts.valueGrid->changeCount() : 0) != valueGridChanges)
        return false;
    if ((row.currentRowLabel == Label::OneBased || row.currentRowLabel == Label::ZeroBased)
        && parts.currentRowLabel.text() != label)
        return false;
    if ((row.nameForm == Name::PortAfterName || row.nameForm == Name::Universal) && parts.portPanel.text() != port)
        return false;
    return row.nameForm != Name::Universal || parts.setpointEdit.text() == userName;
}

// A collection rebuilds only the rows of the windows whose grid, labels or names
// changed since the collection before, and the tail works on those rows alone: what
// it shows and writes is what rebuilding every row would show and write. It rebuilds
// everything when a setting every row depends on changed, when anything else wrote
// DataGrid, when the number of live rows changed, and after a collection that another
// one interrupted. The windows holding
// the reference and setpoint rows are always read again: their raw values feed the
// tail, and the setpoint push is decided there.
void TDataloggerWindow::readingsChanged()
{
    // Inside a collection (a setpoint push whose window hands over its readings) the
    // nested collection runs at once, as the collection running expects.
    if (collectionDepth_ > 0) {
        CollectDeviceReadings();
        return;
    }
    // A setpoint waiting for its bath goes out with the reply that brought the readings,
    // before the window sends its next command, as it always has.
    if (setpointPushDue()) {
        CollectDeviceReadings();
        return;
    }
    if (collectionDue_)
        return;
    collectionDue_ = true;
    // Queued at normal priority, it runs before the paint the replies asked for, which
    // is posted at low priority: the grid is painted once, with every reply in it.
    QMetaObject::invokeMethod(this, &TDataloggerWindow::collectIfDue, Qt::QueuedConnection);
}

bool TDataloggerWindow::setpointPushDue() const
{
    if (!SendSetpoint || SetpointChannel == 0)
        return false;
    // Without the setpoint window's edit of the last collection, only a collection can tell.
    if (!setpointChannelWindow_ || !setpointEdit_)
        return true;
    return setpointEdit_->text() != formatGeneral(CurrentSetpoint);
}

void TDataloggerWindow::collectIfDue()
{
    if (collectionDue_ && collectionDepth_ == 0)
        CollectDeviceReadings();
}

void TDataloggerWindow::CollectDeviceReadings()
{
    if (AppClosing)
        return;
    collectionDue_ = false;
    QPointer<TDataloggerWindow> self(this);
    ++collectionDepth_;
    struct DepthGuard {
        QPointer<TDataloggerWindow> window;
        ~DepthGuard()
        {
            if (window)
                --window->collectionDepth_;
        }
    } depthGuard{self};
    // A collection inside another (from a setpoint push) interrupts it.
    interrupted_ = collectionDepth_ > 1;
    for (auto it = partsCache_.begin(); it != partsCache_.end();)
        it = it->window ? std::next(it) : partsCache_.erase(it);

    bool whole = interrupted_ || !settingsAsCollected() || DataGrid->changeCount() != dataGridChanges_;
    setpointChannelWindow_ = nullptr;
    setpointEdit_ = nullptr;
    int r = 1;
    // Rows whose value the loop already wrote in its final pattern.
    std::vector<char> formatted(1, 0);
    // The records of this collection, updated in place; a nested collection keeps its own.
    std::vector<CollectedWindow> nestedRecords;
    std::vector<CollectedWindow>& records = collectionDepth_ > 1 ? nestedRecords : collected_;
    std::size_t k = 0;
    std::vector<int> rebuilt;
    // Held for the whole collection: a nested one may find the order anew.
    const QList<OrderedWindow> order = collectionOrder();
    for (const OrderedWindow& ordered : order) {
        Form* window = ordered.window.data();
        if (!window || !ordered.row || (ordered.row->onlyWithLink && !LinkEnabled))
            continue;
        const LiveCollectionRow& row = *ordered.row;
        if (k == records.size())
            records.emplace_back();
        CollectedWindow& record = records[k++];
        const bool known = record.parts.window == window;
        if (!whole && known && record.firstRow == r && !holdsChosenRow(record) && record.inputsUnchanged(row)) {
            r += record.rows;
            continue;
        }
        if (!known)
            record.parts = partsOf(window, row);
        // Copied: the push below may run a nested collection, which may reach this record.
        const WindowParts parts = record.parts;
        const int firstRow = r;
        collectWindow(window, parts, row, r, formatted);
        if (!self)
            return;
        // A collection run meanwhile (from a setpoint push) rebuilt the grid.
        if (interrupted_)
            whole = true;
        for (int i = firstRow; i < r; ++i)
            rebuilt.push_back(i);
        CollectedWindow& now = records[k - 1];
        now.parts = parts;
        now.firstRow = firstRow;
        now.rows = r - firstRow;
        // Read after the push, which writes the setpoint text.
        now.readInputs(row);
    }
    records.resize(k);

    const int previousChannels = liveChannels_;
    liveChannels_ = r - 1;
    whole = whole || liveChannels_ != previousChannels;
    if (whole) {
        const int lastCleared = std::max(ClearedRows, highestRowWritten_);
        for (int row = r; row <= lastCleared; ++row) {
            for (int col = 0; col <= 8; ++col)
                setCellIfChanged(DataGrid, col, row, QString());
        }
        rebuilt.clear();
        for (int row = 1; row <= std::max(liveChannels_, 1); ++row)
            rebuilt.push_back(row);
    }
    highestRowWritten_ = liveChannels_;
    // One blank data row stays on show when there is no channel.
    DataGrid->setRowCount(std::max(liveChannels_ + 1, 2));

    showReference();
    showPerPointLabels();
    showSetpoint();
    sizeChannelLists();
    if (UseDefaultFormats)
        applyDefaultFormats(rebuilt);
    applyChannelFormats(rebuilt, formatted);

    ColourGrid->setRowCount(liveChannels_);
    if (whole || TraceColours != coloursShown_) {
        ColourGrid->invalidate();
    } else {
        for (int row : rebuilt)
            ColourGrid->invalidateCell(0, row - 1);
    }
    coloursShown_ = TraceColours;
    StringGrid1->setRowCount(DataGrid->rowCount());
    if (whole || StringGrid1->changeCount() != unitsGridChanges_) {
        for (int row = 1; row < StringGrid1->rowCount(); ++row)
            setCellIfChanged(StringGrid1, 0, row, DataGrid->cells(0, row));
    } else {
        for (int row : rebuilt)
            setCellIfChanged(StringGrid1, 0, row, DataGrid->cells(0, row));
    }
    unitsGridChanges_ = StringGrid1->changeCount();

    chooseTriggerChannel(rebuilt);
    refreshChannelChoice();
    // Written cells repaint themselves; what else the painting shows of the channel
    // state repaints when that state changes.
    if (whole || ChannelFormats != formatsShown_)
        DataGrid->invalidate();
    formatsShown_ = ChannelFormats;

    if (!self)
        return;
    dataGridChanges_ = DataGrid->changeCount();
    // After a nested collection the next one rebuilds everything.
    if (interrupted_) {
        collectedWith_.reset();
        return;
    }
    collectedWith_ = collectionSettings();
}

bool TDataloggerWindow::holdsChosenRow(const CollectedWindow& window) const
{
    const auto holds = [&window](int row) { return row >= window.firstRow && row < window.firstRow + window.rows; };
    return holds(ReferenceChannel) || holds(SetpointChannel);
}

void TDataloggerWindow::collectWindow(QPointer<Form> window, const WindowParts& parts, const LiveCollectionRow& row,
                                      int& r, std::vector<char>& formatted)
{
    using Kind = LiveCollectionRow::Kind;
    using Label = LiveCollectionRow::CurrentRowLabel;
    QPointer<TDataloggerWindow> self(this);

    // Read once per window; a send may change them, so they are read again after one.
    QString port;
    QString userName;
    bool labelIsNumber = false;
    int labelledRow = 0;
    const auto readWindowTexts = [&] {
        port = parts.portPanel.text();
        userName = parts.setpointEdit.text();
        labelledRow = parts.currentRowLabel.text().toInt(&labelIsNumber);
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
        // A row its instrument never filled (its port never opened, say) holds no reading:
        // it goes in with the missing-reading mark, so no file and no mean takes a value
        // nobody measured.
        if (withoutReading_.size() <= std::size_t(r))
            withoutReading_.resize(std::size_t(r) + 1, 0);
        withoutReading_[std::size_t(r)] = cells[1].isEmpty();
        if (cells[1].isEmpty())
            cells[1] = formatGeneral(missingReading);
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
            QLineEdit* edit = parts.setpointEdit.edit;
            setpointEdit_ = edit;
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
    // No reading to correct: the cell keeps the missing-reading mark the scans log.
    if (hasNoReading(row)) {
        showInvalidReference(0);
        return;
    }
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

bool TDataloggerWindow::hasNoReading(int row) const
{
    return row >= 1 && std::size_t(row) < withoutReading_.size() && withoutReading_[std::size_t(row)];
}

QString TDataloggerWindow::shownReading(int row) const
{
    return hasNoReading(row) ? QString() : DataGrid->cells(1, row);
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
        Panel14->setCaption(QStringLiteral("Setpoint = ") + shownReading(row));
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
    if (UseDefaultFormats)
        return;
    for (int k = 0; k < ChannelFormats.size(); ++k) {
        if (ChannelFormats.at(k).isEmpty())
            ChannelFormats[k] = QStringLiteral("0.000000");
    }
}

void TDataloggerWindow::applyDefaultFormats(const std::vector<int>& rows)
{
    for (int row : rows) {
        if (row < 1 || row > ChannelFormats.size())
            continue;
        const QString pattern = defaultFormat(DataGrid->cells(2, row));
        if (ChannelFormats.at(row - 1) != pattern)
            ChannelFormats[row - 1] = pattern;
    }
}

void TDataloggerWindow::applyChannelFormats(const std::vector<int>& rows, const std::vector<char>& formatted)
{
    for (int row : rows) {
        if (row < 1 || row > ChannelFormats.size())
            continue;
        if (std::size_t(row) < formatted.size() && formatted[std::size_t(row)])
            continue;
        const QString text = DataGrid->cells(1, row);
        double value = 0;
        if (!text.isEmpty() && parseNumber(text, value))
            setCellIfChanged(DataGrid, 1, row, formatNumber(ChannelFormats.at(row - 1), value));
    }
}

void TDataloggerWindow::chooseTriggerChannel(const std::vector<int>& rows)
{
    // Whether a row's name lets it trigger, kept per row: only rebuilt rows are named anew.
    triggerNames_.resize(std::size_t(liveChannels_) + 1, 0);
    triggerNamesJudged_.resize(triggerNames_.size());
    if (!rows.empty()) {
        // Rebuilt at every reading its window hands over: lowering each name again is most
        // of what choosing costs, and a name that stayed gives the flag it gave.
        const QString setpointCaption = propertyCaption(SetpointCaption);
        const QString procVarCaption = propertyCaption(ProcVarCaption);
        if (setpointCaption != triggerSetpointCaption_ || procVarCaption != triggerProcVarCaption_) {
            std::fill(triggerNamesJudged_.begin(), triggerNamesJudged_.end(), std::nullopt);
            triggerSetpointCaption_ = setpointCaption;
            triggerProcVarCaption_ = procVarCaption;
        }
        std::optional<QString> setpointWord;
        std::optional<QString> procVarWord;
        for (int row : rows) {
            if (row < 1 || row > liveChannels_)
                continue;
            const QString name = DataGrid->cells(0, row);
            std::optional<QString>& judged = triggerNamesJudged_[std::size_t(row)];
            if (judged && *judged == name)
                continue;
            if (!setpointWord) {
                setpointWord = setpointCaption.toLower();
                procVarWord = procVarCaption.toLower();
            }
            const QString lowered = name.toLower();
            triggerNames_[std::size_t(row)] = !containsWord(lowered, *setpointWord) && !containsWord(lowered, *procVarWord);
            judged = name;
        }
    }
    TriggerChannel = 2;
    for (int row = 1; row <= liveChannels_; ++row) {
        if (!triggerNames_[std::size_t(row)])
            continue;
        if (DataGrid->cells(1, row).contains(QLatin1String("-1000")))
            continue;
        TriggerChannel = row;
        break;
    }
    const QString triggerValue = DataGrid->cells(1, TriggerChannel);
    if (Edit37->text() != triggerValue)
        Edit37->setText(triggerValue);
    Label79->setCaption(QStringLiteral("Datalogger trigger channel: ") + DataGrid->cells(0, TriggerChannel));
}
