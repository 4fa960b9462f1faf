// The bar buttons of the instrument windows under a translation file of the dynamic
// captions: most windows take the translated "Interface", "Remove", "Start" and
// "Graph", the Ombrel and Pyxant windows keep their own.
#include "app/translation_files.h"
#include "devices/common/frames/instrument_window.h"
#include "forms/button.h"
#include "platform/app_paths.h"
#include "services/text_tables.h"
#include "support/started_program.h"

#include <QFile>
#include <gtest/gtest.h>

namespace {

// Builds one fixed 256-byte field: a length byte, the Latin-1 text, then zeros. "Remove" gives 6,
// its six bytes and 249 zeros. The text must fit in 255 bytes, or the length byte wraps and the
// field grows.
QByteArray field(const QString& text)
{
    QByteArray f(256, '\0');
    const QByteArray bytes = text.toLatin1();
    f[0] = char(bytes.size());
    f.replace(1, bytes.size(), bytes);
    return f;
}

class TranslatedBarCaptionsTest : public StartedProgramTest {
protected:
    // "interface-p.trn" beside the executable, translating entries 67 to 70 only.
    void beforeStart() override
    {
        // Fills the table whose English defaults the loop below reads.
        InitDynamicCaptions();
        QByteArray records;
        // A record carries no entry number, only its position counts, so entries 0 to 66 are
        // written too, with the English text in both fields.
        for (int entry = 0; entry <= 70; ++entry) {
            const QString english = DynamicCaptions[std::size_t(entry)].defaultText;
            records += field(english) + field(translated.value(entry, english));
        }
        QFile file(besideExecutable(DynamicCaptionFileName));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_EQ(file.write(records), records.size());
    }

    const QHash<int, QString> translated{
        {67, QStringLiteral("Schnittstelle")}, {68, QStringLiteral("Entfernen")},
        {69, QStringLiteral("Starten")}, {70, QStringLiteral("Grafik")}};
};

TEST_F(TranslatedBarCaptionsTest, OnlyTheWindowsWithoutCaptionsOfTheirOwnTakeThem)
{
    struct Case {
        const char* device;
        const char* port;
        bool ownCaptions;
    };
    // The Vexa-7 row shows that the file was really read: without it the test would pass with no
    // translation at all.
    const Case cases[] = {
        {"Dravenor Ombrel-MS", "COM7", true},
        {"Dravenor Ombrel-MS", "Ethernet", true},
        {"Dravenor Ombrel-SB", "COM8", true},
        {"Dravenor Pyxant", "COM9", true},
        {"Dravenor PYXANT-SB", "COM10", true},
        {"Dravenor Vexa-7", "COM11", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.device) + " on " + c.port);
        // The cast gives null for any other kind of window, and the assertion then stops the test
        // before the buttons are touched.
        auto* window = dynamic_cast<InstrumentWindow*>(place(QString::fromLatin1(c.device), QString::fromLatin1(c.port)));
        ASSERT_NE(window, nullptr);
        // Same order as the two lists below, since whole lists are compared.
        const QStringList shown{window->interfaceButton->caption(), window->removeButton->caption(),
                                window->startButton->caption(), window->graphButton->caption()};
        const QStringList own{"Interface", "Remove", "Start", "Graph"};
        const QStringList table{"Schnittstelle", "Entfernen", "Starten", "Grafik"};
        EXPECT_EQ(shown, c.ownCaptions ? own : table);
    }
}

}
