#include "app/translation_files.h"

#include "platform/app_paths.h"
#include "platform/dialogs.h"
#include "platform/file_access.h"
#include "platform/records.h"
#include "services/text_tables.h"

#include <QAbstractButton>
#include <QAction>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QSet>
#include <QStackedWidget>
#include <QTabWidget>
#include <QWidget>
#include <algorithm>
#include <optional>

namespace {

constexpr int TextCapacity = 255;
constexpr int ClassNameCapacity = 25;
constexpr int ComponentNameCapacity = 100;

// Caps far above what the tables and the program's windows hold, so a file from
// a later version still loads while a runaway file is refused.
constexpr qint64 TableFileMaxRecords = 4096;
constexpr qint64 CaptionFileMaxRecords = 16384;

// The file's bytes; nothing when it is missing (no box) or unreadable, too large or
// not a regular file (failureText shown).
std::optional<QByteArray> readTranslationFile(const QString& name, qint64 maxBytes, const QString& failureText)
{
    FileContents file = readRegularFile(besideExecutable(name), maxBytes);
    if (file.missing())
        return std::nullopt;
    if (!file.ok()) {
        dialogs().information(failureText);
        return std::nullopt;
    }
    return std::move(file.bytes);
}

// A trailing partial record is not read, and records beyond the table are not stored.
int usableRecords(const QByteArray& data, int recordSize, int limit)
{
    return int(std::min<qsizetype>(data.size() / recordSize, limit));
}

QString translatedText(const QByteArray& data, int recordSize, int record)
{
    RecordReader reader(data.mid(qsizetype(record) * recordSize, recordSize));
    reader.skip(TextCapacity + 1);
    return reader.shortString(TextCapacity);
}

// Every entry starts from its default, so one a file does not supply (short,
// truncated or unreadable file) shows English rather than an empty or stale text.
template <std::size_t N>
void loadTableFile(const QString& name, std::array<TextEntry, N>& table)
{
    for (TextEntry& entry : table)
        entry.current = entry.defaultText;
    const std::optional<QByteArray> data =
        readTranslationFile(name, TableFileMaxRecords * TranslationTextRecordSize, defaultMessageText(3));
    if (!data)
        return;
    const int records = usableRecords(*data, TranslationTextRecordSize, int(N));
    for (int n = 0; n < records; ++n)
        table[std::size_t(n)].current = translatedText(*data, TranslationTextRecordSize, n);
}

void loadBalloonTips()
{
    const std::optional<QByteArray> data = readTranslationFile(
        BalloonTipFileName, TableFileMaxRecords * TranslationCaptionRecordSize, defaultMessageText(3));
    if (!data)
        return;
    const int records = usableRecords(*data, TranslationCaptionRecordSize, BalloonTipCount);
    for (int n = 0; n < records; ++n)
        BalloonTips[std::size_t(n)] = translatedText(*data, TranslationCaptionRecordSize, n);
}

struct CaptionRecord {
    QString defaultText;
    QString translated;
    QString ownerClass;
    QString componentName;
};

CaptionRecord captionRecord(const QByteArray& data, int record)
{
    RecordReader reader(data.mid(qsizetype(record) * TranslationCaptionRecordSize,
                                 TranslationCaptionRecordSize));
    CaptionRecord r;
    r.defaultText = reader.shortString(TextCapacity);
    r.translated = reader.shortString(TextCapacity);
    reader.skip(ClassNameCapacity + 1); // the component's own class is not consulted
    r.ownerClass = reader.shortString(ClassNameCapacity);
    r.componentName = reader.shortString(ComponentNameCapacity);
    return r;
}

// The Qt stand-ins for the captioned components the caption file may translate.
// Menu items (actions) match whatever form holds them; the others only in a form of
// the record's owner class.
struct Captioned {
    bool menuItem = false;
    QString caption;
    std::function<void(const QString&)> setCaption;
};

QTabWidget* tabWidgetOfPage(QWidget* page)
{
    auto* stack = qobject_cast<QStackedWidget*>(page->parentWidget());
    auto* tabs = stack ? qobject_cast<QTabWidget*>(stack->parentWidget()) : nullptr;
    return tabs && tabs->indexOf(page) >= 0 ? tabs : nullptr;
}

std::optional<Captioned> captioned(QObject* component)
{
    if (auto* action = qobject_cast<QAction*>(component))
        return Captioned{true, action->text(), [action](const QString& t) { action->setText(t); }};
    if (auto* menu = qobject_cast<QMenu*>(component))
        return Captioned{true, menu->title(), [menu](const QString& t) { menu->setTitle(t); }};
    if (auto* button = qobject_cast<QAbstractButton*>(component))
        return Captioned{false, button->text(), [button](const QString& t) { button->setText(t); }};
    if (auto* label = qobject_cast<QLabel*>(component))
        return Captioned{false, label->text(), [label](const QString& t) { label->setText(t); }};
    if (auto* group = qobject_cast<QGroupBox*>(component))
        return Captioned{false, group->title(), [group](const QString& t) { group->setTitle(t); }};
    if (auto* widget = qobject_cast<QWidget*>(component)) {
        if (QTabWidget* tabs = tabWidgetOfPage(widget)) {
            return Captioned{false, tabs->tabText(tabs->indexOf(widget)),
                             [tabs, widget](const QString& t) { tabs->setTabText(tabs->indexOf(widget), t); }};
        }
    }
    // Panels and other captioned widgets expose their caption as a property.
    const QVariant caption = component->property("caption");
    if (caption.metaType().id() == QMetaType::QString) {
        return Captioned{false, caption.toString(),
                         [component](const QString& t) { component->setProperty("caption", t); }};
    }
    return std::nullopt;
}

// A form's components in their order, not descending into other windows it holds
// (the frame holds the MDI children, which own their components themselves).
void collectComponents(QObject* parent, const QSet<QObject*>& windows, QList<QObject*>& out)
{
    for (QObject* child : parent->children()) {
        if (windows.contains(child))
            continue;
        out.append(child);
        collectComponents(child, windows, out);
    }
}

void applyCaptionRecord(const CaptionRecord& record, const QList<QWidget*>& windows,
                        const QSet<QObject*>& windowSet, const WindowClassName& classNameOf)
{
    if (record.componentName.isEmpty())
        return; // unnamed objects are Qt's own parts, never designed components
    for (QWidget* window : windows) {
        const bool ownerMatches = classNameOf(window) == record.ownerClass;
        QList<QObject*> components;
        collectComponents(window, windowSet, components);
        for (QObject* component : components) {
            if (component->objectName() != record.componentName)
                continue;
            std::optional<Captioned> c = captioned(component);
            if (!c || c->caption != record.defaultText)
                continue;
            if (c->menuItem) {
                c->setCaption(record.translated);
            } else if (ownerMatches) {
                c->setCaption(record.translated);
                break;
            }
        }
    }
}

void applyCaptionFile(const QList<QWidget*>& windows, const WindowClassName& classNameOf)
{
    // The current text, as the table file may have translated it; never an empty box.
    const QString failureText = MessageTexts[3].current.isEmpty() ? defaultMessageText(3) : MessageTexts[3].current;
    const std::optional<QByteArray> data = readTranslationFile(
        CaptionFileName, CaptionFileMaxRecords * TranslationCaptionRecordSize, failureText);
    if (!data)
        return;
    const QSet<QObject*> windowSet(windows.begin(), windows.end());
    const int records = int(data->size() / TranslationCaptionRecordSize);
    for (int n = 0; n < records; ++n)
        applyCaptionRecord(captionRecord(*data, n), windows, windowSet, classNameOf);
}

} // namespace

QString windowClassProperty(QWidget* window)
{
    return window->property("kelmarClassName").toString();
}

void LoadDynamicCaptions()
{
    loadTableFile(DynamicCaptionFileName, DynamicCaptions);
}

void LoadTranslationFiles(const QList<QWidget*>& windows, const WindowClassName& classNameOf)
{
    loadTableFile(PropertyCaptionFileName, PropertyCaptions);
    loadTableFile(MessageTextFileName, MessageTexts);
    loadBalloonTips();
    applyCaptionFile(windows, classNameOf);
}
