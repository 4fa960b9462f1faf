/*
 * Tests loading of translation files: helpers build fixed-size records byte by byte and write them
 * beside the executable, a loader runs, and the text tables, balloon tips or live Qt widgets are
 * compared with what the records should have produced. Table and tip records are matched by
 * position in the file, while caption records are matched by component name, designed caption and,
 * except for menu items, the owner window's class. The tables are shared by the whole program, so
 * the fixture refills them with English before each test. Message boxes are read back through
 * scriptedDialogs(), which separates an absent file, which is silent, from one that exists but
 * cannot be opened, which shows a box.
 */
#include "app/translation_files.h"

#include "platform/app_paths.h"
#include "services/text_tables.h"
#include "support/scripted_dialogs.h"
#include "support/test_environment.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <functional>
#include <memory>
#include <span>

namespace {

const QString CannotLoad = QStringLiteral("Cannot load translation file, using English captions.");

// Fixtures are built byte by byte from the record layouts, independently of the reader.
QByteArray field(const QByteArray& text, int capacity, int lengthByte = -1, char fill = '\0')
{
    // A field is one length byte followed by capacity bytes, so field("Wert", 255) gives 256
    // bytes: 4, the four letters and 251 fill bytes. A negative lengthByte means the true text
    // length; another value lets a test store a length that disagrees with the text.
    QByteArray f(capacity + 1, fill);
    f[0] = char(lengthByte < 0 ? text.size() : lengthByte);
    f.replace(1, text.size(), text);
    // replace() lengthens the array when the text exceeds the capacity, so the cut keeps the
    // record size fixed.
    return f.left(capacity + 1);
}

// The default text comes first in the file but is the second parameter, since most table tests
// vary just the translation. Two 256-byte fields make 512 bytes.
QByteArray textRecord(const QByteArray& translated, const QByteArray& defaultText = "English")
{
    return field(defaultText, 255) + field(translated, 255);
}

// Members are ordered for short initializer lists, not as in the file: the component class comes
// last here so that it can be left out, but third in the record.
struct CaptionFields {
    QByteArray defaultText;
    QByteArray translated;
    QByteArray ownerClass;
    QByteArray name;
    QByteArray componentClass = "TLabel";
};

// Puts the fields in file order: 256 + 256 + 26 + 26 + 101 = 665 bytes. Balloon tip files use the
// same layout.
QByteArray captionRecord(const CaptionFields& r)
{
    return field(r.defaultText, 255) + field(r.translated, 255) + field(r.componentClass, 25)
           + field(r.ownerClass, 25) + field(r.name, 100);
}

// Returns void because the ASSERT macros leave the function they stand in with a plain return.
void writeFile(const QString& name, const QByteArray& bytes)
{
    // The local QFile closes when the function returns, so the bytes are on disk before a loader
    // opens the file. Truncate matters where a test writes a shorter file over a longer one.
    QFile file(besideExecutable(name));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(file.write(bytes), bytes.size());
}

// A folder under the file's name exists but cannot be read as a file.
void makeUnreadable(const QString& name)
{
    // The name has to exist: with no file at all the loaders keep English without showing a box.
    ASSERT_TRUE(QDir().mkpath(besideExecutable(name)));
}

// Holds the texts of information boxes alone; tests that must exclude other kinds of box also
// check scriptedDialogs().shown.
QStringList informationBoxes()
{
    return scriptedDialogs().texts("information");
}

class TranslationFilesTest : public ProgramTest {
protected:
    void SetUp() override
    {
        ProgramTest::SetUp();
        // Empties the tables first, so that texts loaded by an earlier test in the same process
        // cannot remain.
        ClearTextTables();
        InitMessageTexts();
        InitDynamicCaptions();
        InitBalloonTipTexts();
        InitPropertyCaptions();
    }
};

// Ties the hand-built layouts to the reader's constants. If a field width changed on one side
// alone, the records after the first would be read from shifted offsets and the other tests would
// fail less clearly.
TEST_F(TranslationFilesTest, RecordsAreFixedSize)
{
    EXPECT_EQ(textRecord("x").size(), TranslationTextRecordSize);
    EXPECT_EQ(captionRecord({}).size(), TranslationCaptionRecordSize);
}

TEST_F(TranslationFilesTest, WithoutFilesEveryTextIsEnglishAndNoBoxShows)
{
    // A copy taken before loading, because the loaders write to the global tips in place.
    const auto tips = BalloonTips;
    auto label = std::make_unique<QLabel>("Interval");
    label->setObjectName("Label1");

    LoadDynamicCaptions();
    LoadTranslationFiles({label.get()});

    for (const TextEntry& e : DynamicCaptions)
        EXPECT_EQ(e.current, e.defaultText);
    for (const TextEntry& e : PropertyCaptions)
        EXPECT_EQ(e.current, e.defaultText);
    for (const TextEntry& e : MessageTexts)
        EXPECT_EQ(e.current, e.defaultText);
    EXPECT_EQ(BalloonTips, tips);
    // The loops above would also pass on empty tables, as they compare entries with their own
    // defaults; this literal shows that real English text is there.
    EXPECT_EQ(DynamicCaptions[4].current, "Show Tips");
    EXPECT_EQ(label->text(), "Interval");
    EXPECT_TRUE(scriptedDialogs().shown.empty());
}

// Record 0 fills the space after "Wert" with x, so reading past the length byte 4 would show.
// Record 1 holds a single-byte degree sign, and its literal is split because "\xB0C" would be
// taken as one longer hex escape. Record 2 uses the full 255 characters. There is no record 3, so
// entry 3 keeps its default.
TEST_F(TranslationFilesTest, TableRecordSuppliesItsTranslatedTextOnly)
{
    // The default field and whatever follows a text inside its field are not read.
    writeFile(PropertyCaptionFileName,
              field("Not the default", 255) + field("Wert", 255, -1, 'x') + textRecord("25 \xB0" "C")
                  + textRecord(QByteArray(255, 'w')));

    LoadTranslationFiles({});

    EXPECT_EQ(PropertyCaptions[0].current, "Wert");
    EXPECT_EQ(PropertyCaptions[1].current, QString::fromUtf8("25 °C"));
    EXPECT_EQ(PropertyCaptions[2].current, QString(255, 'w'));
    EXPECT_EQ(PropertyCaptions[0].defaultText, "Setup");
    EXPECT_EQ(PropertyCaptions[3].current, "Time");
    EXPECT_TRUE(scriptedDialogs().shown.empty());
}

// One table with its file and the call that loads it. The span views the live table, so entries
// read after load() show the new texts.
struct TableFile {
    const char* what;
    QString name;
    std::span<TextEntry> table;
    std::function<void()> load;
};

TEST_F(TranslationFilesTest, TableFilesOfEveryLengthStayInsideTheirTable)
{
    // Dynamic captions have a loader of their own, while the other two tables are filled by
    // LoadTranslationFiles, which needs no windows for them.
    const TableFile files[] = {
        {"dynamic captions", DynamicCaptionFileName, DynamicCaptions, [] { LoadDynamicCaptions(); }},
        {"property captions", PropertyCaptionFileName, PropertyCaptions, [] { LoadTranslationFiles({}); }},
        {"message texts", MessageTextFileName, MessageTexts, [] { LoadTranslationFiles({}); }},
    };
    for (const TableFile& file : files) {
        const int entries = int(file.table.size());
        // Record n carries the text "Tn", so a text that lands in the wrong entry is told apart
        // from one that is missing.
        const auto records = [](int count) {
            QByteArray bytes;
            for (int n = 0; n < count; ++n)
                bytes += textRecord("T" + QByteArray::number(n));
            return bytes;
        };
        // From longest to shortest, so an entry left over from the previous load would show.
        const struct {
            const char* shape;
            QByteArray bytes;
            // Number of leading entries the file should fill; the rest must be back at their
            // defaults. The partial shape has two whole records and 511 of the 512 bytes of a
            // third, so it supplies 2.
            int supplied;
        } shapes[] = {
            {"more records than entries", records(entries + 5), entries},
            {"one record per entry", records(entries), entries},
            {"short", records(3), 3},
            {"partial last record", records(2) + textRecord("partial").left(511), 2},
            {"empty", QByteArray(), 0},
        };
        for (const auto& shape : shapes) {
            writeFile(file.name, shape.bytes);
            file.load();
            for (int n = 0; n < entries; ++n) {
                const TextEntry& e = file.table[std::size_t(n)];
                const QString expected = n < shape.supplied ? "T" + QString::number(n) : e.defaultText;
                ASSERT_EQ(e.current, expected) << file.what << ", " << shape.shape << ", entry " << n;
            }
        }
    }
    EXPECT_TRUE(scriptedDialogs().shown.empty());
}

TEST_F(TranslationFilesTest, UnreadableDynamicCaptionFileReportsInEnglishBeforeMessageTextsAreFilled)
{
    ClearTextTables(); // the frame reads this file first, before the message texts exist
    InitDynamicCaptions();
    makeUnreadable(DynamicCaptionFileName);

    LoadDynamicCaptions();

    // An ASSERT, since shown[0] below must exist.
    ASSERT_EQ(scriptedDialogs().shown.size(), 1u);
    EXPECT_EQ(scriptedDialogs().shown[0].kind, "information");
    EXPECT_EQ(scriptedDialogs().shown[0].text, CannotLoad);
    for (const TextEntry& e : DynamicCaptions)
        EXPECT_EQ(e.current, e.defaultText);
}

TEST_F(TranslationFilesTest, EachUnreadableFileShowsOneBoxAndTheProgramGoesOn)
{
    // The table and tip files report in English; the caption file in the current text,
    // which the message file has just translated.
    QByteArray messages;
    // Entry 3 of the message texts is the "cannot load" message, so translating it changes the
    // wording of the caption file's own box.
    for (int n = 0; n < MessageTextCount; ++n)
        messages += textRecord(n == 3 ? "Impossible de charger la traduction." : "M");
    writeFile(MessageTextFileName, messages);
    makeUnreadable(PropertyCaptionFileName);
    makeUnreadable(BalloonTipFileName);
    makeUnreadable(CaptionFileName);
    const auto tips = BalloonTips;

    LoadTranslationFiles({});

    // The order matters: the French box comes last, which holds only if the message file is
    // applied before the caption file is tried.
    EXPECT_EQ(informationBoxes(), QStringList({CannotLoad, CannotLoad, "Impossible de charger la traduction."}));
    // Three boxes in total means that no box of another kind was shown beside the information
    // boxes.
    EXPECT_EQ(scriptedDialogs().shown.size(), 3u);
    for (const TextEntry& e : PropertyCaptions)
        EXPECT_EQ(e.current, e.defaultText);
    EXPECT_EQ(BalloonTips, tips);
}

// The counterpart of the test above: with no translation for message 3 its default stays in force,
// so the message file and the caption file both report in English.
TEST_F(TranslationFilesTest, UnreadableMessageFileLeavesTheCaptionFileBoxInEnglish)
{
    makeUnreadable(MessageTextFileName);
    makeUnreadable(CaptionFileName);

    LoadTranslationFiles({});

    EXPECT_EQ(informationBoxes(), QStringList({CannotLoad, CannotLoad}));
    EXPECT_EQ(MessageTexts[3].current, CannotLoad);
}

TEST_F(TranslationFilesTest, TipFileReplacesTipsByRecordNumberAndNoFurther)
{
    const auto defaults = BalloonTips;
    // Owner class and name are left empty, because a tip is chosen by its record number and not by
    // the component it describes.
    const auto tipRecords = [](int count) {
        QByteArray bytes;
        for (int n = 0; n < count; ++n)
            bytes += captionRecord({"English tip", "Tip " + QByteArray::number(n), "", ""});
        return bytes;
    };
    const struct {
        const char* shape;
        QByteArray bytes;
        // Number of leading tips replaced. The partial shape cuts its third record to 664 of 665
        // bytes, so that record must not count.
        int supplied;
    } shapes[] = {
        {"short", tipRecords(3), 3},
        {"partial last record", tipRecords(2) + tipRecords(1).left(664), 2},
        {"more records than tips", tipRecords(BalloonTipCount + 4), BalloonTipCount},
    };
    for (const auto& shape : shapes) {
        // Starts each shape from the English tips, so a tip set by the shape before it cannot be
        // mistaken for a result of this one.
        BalloonTips = defaults;
        writeFile(BalloonTipFileName, shape.bytes);
        LoadTranslationFiles({});
        for (int n = 0; n < BalloonTipCount; ++n) {
            const QString expected = n < shape.supplied ? "Tip " + QString::number(n) : defaults[std::size_t(n)];
            ASSERT_EQ(BalloonTips[std::size_t(n)], expected) << shape.shape << ", tip " << n;
        }
    }
    EXPECT_TRUE(scriptedDialogs().shown.empty());
}

// A window as the forms layer makes it: a widget reporting its class name.
std::unique_ptr<QWidget> makeWindow(const char* className, const char* name = "")
{
    auto window = std::make_unique<QWidget>();
    // This property carries the class name that the owner class of a caption record is compared
    // with.
    window->setProperty("kelmarClassName", QString::fromLatin1(className));
    window->setObjectName(QString::fromLatin1(name));
    // The layout belongs to the window; add() relies on its being there.
    new QVBoxLayout(window.get());
    return window;
}

// Adding to the layout makes the window the widget's parent, so the window deletes it and the
// returned pointer is valid no longer than the window.
template <typename W>
W* add(QWidget* window, const char* name, W* widget)
{
    widget->setObjectName(QString::fromLatin1(name));
    window->layout()->addWidget(widget);
    return widget;
}

// Replaces the whole caption file, so records from an earlier call in the same test are gone.
void writeCaptions(const QList<CaptionFields>& records)
{
    QByteArray bytes;
    for (const CaptionFields& r : records)
        bytes += captionRecord(r);
    writeFile(CaptionFileName, bytes);
}

// The records leave the component class at its "TLabel" default although they address buttons,
// tabs and boxes, so a match must not depend on that field.
TEST_F(TranslationFilesTest, CaptionFileTranslatesEveryCaptionedKind)
{
    auto form = makeWindow("TDataloggerWindow");
    QWidget* w = form.get();
    auto* toolButton = add(w, "ToolButton1", new QToolButton);
    toolButton->setText("Open");
    auto* button = add(w, "Button1", new QPushButton("Start"));
    auto* label = add(w, "Label1", new QLabel("Interval"));
    auto* panel = add(w, "Panel1", new QFrame);
    // A QFrame has no text of its own, so the panel's caption is kept in a dynamic property.
    panel->setProperty("caption", QString("Logger Off"));
    auto* tabs = add(w, "PageControl3", new QTabWidget);
    auto* page = new QWidget;
    // The record names the page, but the caption is the tab text held by the QTabWidget. Placing
    // the page second checks that its own index is used and not tab 0.
    page->setObjectName("TabSheet9");
    tabs->addTab(new QWidget, "Other");
    tabs->addTab(page, "Test Parameters");
    auto* group = add(w, "GroupBox1", new QGroupBox("Setup"));
    auto* radio = add(w, "RadioButton1", new QRadioButton("Manual"));
    auto* check = add(w, "CheckBox1", new QCheckBox("Park"));
    auto* edit = add(w, "Edit1", new QLineEdit("Park"));
    writeCaptions({
        {"Open", "Ouvrir", "TDataloggerWindow", "ToolButton1"},
        {"Start", "D\xE9marrer", "TDataloggerWindow", "Button1"},
        {"Interval", "Intervalle", "TDataloggerWindow", "Label1"},
        {"Logger Off", "Arr\xEAt\xE9", "TDataloggerWindow", "Panel1"},
        {"Test Parameters", "Param\xE8tres", "TDataloggerWindow", "TabSheet9"},
        {"Setup", "R\xE9glage", "TDataloggerWindow", "GroupBox1"},
        {"Manual", "Manuel", "TDataloggerWindow", "RadioButton1"},
        {"Park", "Garer", "TDataloggerWindow", "CheckBox1"},
        {"Park", "Garer", "TDataloggerWindow", "Edit1"},
    });

    LoadTranslationFiles({w});

    EXPECT_EQ(toolButton->text(), "Ouvrir");
    EXPECT_EQ(button->text(), QString::fromUtf8("Démarrer"));
    EXPECT_EQ(label->text(), "Intervalle");
    EXPECT_EQ(panel->property("caption").toString(), QString::fromUtf8("Arrêté"));
    EXPECT_EQ(tabs->tabText(1), QString::fromUtf8("Paramètres"));
    EXPECT_EQ(tabs->tabText(0), "Other");
    EXPECT_EQ(group->title(), QString::fromUtf8("Réglage"));
    EXPECT_EQ(radio->text(), "Manuel");
    EXPECT_EQ(check->text(), "Garer");
    EXPECT_EQ(edit->text(), "Park"); // not a captioned kind
    EXPECT_TRUE(scriptedDialogs().shown.empty());
}

// Each of the first four records differs from the label in one respect, and one difference is
// enough to leave it alone. Comparison is case-sensitive for the name and for the caption.
TEST_F(TranslationFilesTest, CaptionRecordNeedsNameDesignedCaptionAndOwnerClassExactly)
{
    auto form = makeWindow("TInterfaceWindow");
    auto* label = add(form.get(), "Label1", new QLabel("Value"));
    const struct {
        const char* why;
        CaptionFields record;
        QString expected;
    } cases[] = {
        {"other name", {"Value", "Wert", "TInterfaceWindow", "Label2"}, "Value"},
        {"name in other case", {"Value", "Wert", "TInterfaceWindow", "label1"}, "Value"},
        {"caption not as designed", {"value", "Wert", "TInterfaceWindow", "Label1"}, "Value"},
        {"other owner class", {"Value", "Wert", "TDataloggerWindow", "Label1"}, "Value"},
        {"all equal", {"Value", "Wert", "TInterfaceWindow", "Label1"}, "Wert"},
    };
    for (const auto& c : cases) {
        // Restores the designed caption, since a translated label would no longer equal the
        // record's default text.
        label->setText("Value");
        writeCaptions({c.record});
        LoadTranslationFiles({form.get()});
        EXPECT_EQ(label->text(), c.expected) << c.why;
    }
}

// One record is applied to each listed window of its class, and within a window to the first
// match. The two Button7 widgets in julabo1 share name and caption to show where the search stops;
// the Lauda button differs in its owner class alone.
TEST_F(TranslationFilesTest, CaptionRecordTranslatesOneComponentInEveryOpenWindowOfItsClass)
{
    auto julabo1 = makeWindow("TJulaboBathWindow");
    auto lauda = makeWindow("TLaudaBathWindow");
    auto julabo2 = makeWindow("TJulaboBathWindow");
    auto* first1 = add(julabo1.get(), "Button7", new QPushButton("Interface"));
    auto* second1 = add(julabo1.get(), "Button7", new QPushButton("Interface"));
    auto* laudaButton = add(lauda.get(), "Button7", new QPushButton("Interface"));
    auto* first2 = add(julabo2.get(), "Button7", new QPushButton("Interface"));
    writeCaptions({{"Interface", "Schnittstelle", "TJulaboBathWindow", "Button7"}});

    LoadTranslationFiles({julabo1.get(), lauda.get(), julabo2.get()});

    EXPECT_EQ(first1->text(), "Schnittstelle");
    EXPECT_EQ(second1->text(), "Interface"); // the rest of a form is skipped after a match
    EXPECT_EQ(laudaButton->text(), "Interface");
    EXPECT_EQ(first2->text(), "Schnittstelle");

    // A window opened later keeps its designed caption until the files are applied again;
    // applying again leaves translated captions alone.
    auto julabo3 = makeWindow("TJulaboBathWindow");
    auto* first3 = add(julabo3.get(), "Button7", new QPushButton("Interface"));
    EXPECT_EQ(first3->text(), "Interface");
    LoadTranslationFiles({julabo1.get(), lauda.get(), julabo2.get(), julabo3.get()});
    EXPECT_EQ(first3->text(), "Schnittstelle");
    EXPECT_EQ(first1->text(), "Schnittstelle");
}

// For menu items the owner class is not compared: "TSomeOtherForm" and an empty class both match
// in a TMainForm. Name and caption still count, so RunBuilder1 stays as it is, because its text
// "Run Norvick Builder" is not the record's "Run Builder".
TEST_F(TranslationFilesTest, MenuItemsAreTranslatedInWhicheverFormHoldsThem)
{
    auto frame = makeWindow("TMainForm");
    auto* bar = add(frame.get(), "MainMenu1", new QMenuBar);
    auto* file = bar->addMenu("&File");
    // A submenu is found by the name of the QMenu itself, and its title is what gets translated.
    file->setObjectName("File1");
    QAction* exit = file->addAction("E&xit");
    exit->setObjectName("Exit1");
    auto* popup = new QMenu(frame.get());
    QAction* exitToo = popup->addAction("E&xit");
    exitToo->setObjectName("Exit1");
    QAction* builder = file->addAction("Run Norvick Builder"); // caption set by code
    builder->setObjectName("RunBuilder1");
    writeCaptions({
        {"E&xit", "&Beenden", "TSomeOtherForm", "Exit1", "TMenuItem"},
        {"&File", "&Datei", "", "File1", "TMenuItem"},
        {"Run Builder", "Builder starten", "TMainForm", "RunBuilder1", "TMenuItem"},
    });

    LoadTranslationFiles({frame.get()});

    EXPECT_EQ(exit->text(), "&Beenden");
    EXPECT_EQ(exitToo->text(), "&Beenden"); // menu items do not end the search in a form
    EXPECT_EQ(file->title(), "&Datei");
    EXPECT_EQ(builder->text(), "Run Norvick Builder");
}

TEST_F(TranslationFilesTest, ComponentsOfAChildWindowBelongToThatWindowNotToTheFrame)
{
    auto frame = makeWindow("TMainForm", "MainForm");
    frame->setWindowTitle("Dravenor Norvick");
    // addSubWindow makes the child a descendant of the frame in Qt's object tree, so a plain
    // search of the frame's descendants would reach the child's label as well.
    auto* area = add(frame.get(), "", new QMdiArea);
    auto* child = new QWidget;
    child->setProperty("kelmarClassName", QString("TJulaboBathWindow"));
    child->setObjectName("JulaboBathWindow");
    child->setWindowTitle("Julabo on COM1");
    auto* label = new QLabel("Start", child);
    label->setObjectName("Label1");
    area->addSubWindow(child);
    // The child is listed in its own right, as its components are matched under its class and not
    // under the frame's.
    const QList<QWidget*> windows = {frame.get(), child};

    writeCaptions({
        {"Start", "Frame", "TMainForm", "Label1"},
        {"Dravenor Norvick", "Titel", "TMainForm", "MainForm"},
        {"Julabo on COM1", "Titel", "TJulaboBathWindow", "JulaboBathWindow"},
    });
    LoadTranslationFiles(windows);
    EXPECT_EQ(label->text(), "Start");
    EXPECT_EQ(frame->windowTitle(), "Dravenor Norvick"); // forms themselves are not searched
    EXPECT_EQ(child->windowTitle(), "Julabo on COM1");

    // The first load showed what must not change; this one shows that the same label is found once
    // the record names the child's class.
    writeCaptions({{"Start", "Starten", "TJulaboBathWindow", "Label1"}});
    LoadTranslationFiles(windows);
    EXPECT_EQ(label->text(), "Starten");
}

// The class field claims 99 characters in a space of 25 and the name field 255 in 100. Followed
// literally, the first would run on into the name and the second into the next record. Both texts
// fill their fields, so cutting the length to the capacity gives the exact names and the record
// still matches.
TEST_F(TranslationFilesTest, DamagedCaptionRecordStaysInsideItsFields)
{
    auto form = makeWindow("TAVeryLongWindowClassName"); // 25 characters, the whole field
    const QByteArray longName(100, 'N');
    auto* named = add(form.get(), longName.constData(), new QLabel("Value"));
    auto* next = add(form.get(), "Label2", new QLabel("Units"));
    // Length bytes beyond their fields: read as the whole field, nothing past it.
    QByteArray damaged = field("Value", 255) + field("Wert", 255) + field("TLabel", 25)
                         + field("TAVeryLongWindowClassName", 25, 99) + field(longName, 100, 255);
    ASSERT_EQ(damaged.size(), TranslationCaptionRecordSize);
    // The third record is cut to 600 of 665 bytes, which removes just padding: the name field
    // starts at byte 564, so "Label2" is still complete. Its default text equals what the second
    // record puts on that label, so the missing bytes are the reason it must not apply.
    writeFile(CaptionFileName, damaged + captionRecord({"Units", "Einheit", "TAVeryLongWindowClassName", "Label2"})
                                   + captionRecord({"Einheit", "partial", "TAVeryLongWindowClassName", "Label2"})
                                         .left(600));

    LoadTranslationFiles({form.get()});

    EXPECT_EQ(named->text(), "Wert");
    EXPECT_EQ(next->text(), "Einheit"); // the partial last record is not read
    EXPECT_TRUE(scriptedDialogs().shown.empty());
}

} // namespace
