// The setpoint-correction files of the windows that keep them, when the disk fills
// up and when something that is no file stands in their place: a calibration is
// never lost unreported, and placing a window never hangs.

#include "devices/baths/accutherm_ftb_window.h"
#include "devices/common/frames/bisynch_modbus_window.h"
#include "devices/common/widgets/setpoint_correction_group.h"
#include "forms/forms.h"
#include "platform/app_paths.h"
#include "support/file_size_limit.h"
#include "support/scripted_dialogs.h"
#include "support/started_program.h"
#include "support/test_environment.h"
#include "support/test_files.h"

#include <QDir>
#include <functional>
#include <gtest/gtest.h>

namespace {

// Ties a device's palette name to its coefficient file and to the function that finds the
// correction group in its window.
struct CoefficientWindow {
    const char* device;
    const char* file;
    std::function<SetpointCorrectionGroup*(Form*)> group;
};

// A window of another type gives null, which the tests catch with ASSERT_NE before they use the
// group.
SetpointCorrectionGroup* engineGroup(Form* window)
{
    auto* engine = dynamic_cast<BisynchModbusWindow*>(window);
    return engine ? engine->corrections() : nullptr;
}

SetpointCorrectionGroup* ftbGroup(Form* window)
{
    auto* bath = dynamic_cast<TAccuthermFTBWindow*>(window);
    return bath ? bath->corrections() : nullptr;
}

SetpointCorrectionGroup* sourceGroup(Form* window)
{
    auto* source = dynamic_cast<SetpointSourceWindow*>(window);
    return source ? source->corrections() : nullptr;
}

// The first two devices share a lookup because both windows derive from BisynchModbusWindow.
const CoefficientWindow coefficientWindows[] = {
    {"Eurotherm PID", "EuroCoeffs.txt", engineGroup},
    {"RKC-FB900", "RCKCoeffs.txt", engineGroup},
    {"Accurate Thermal FTB", "AccuthermCoeffs.txt", ftbGroup},
    {"WIKA CTD9300", "WIKA9300Coeffs.txt", sourceGroup},
};

// The boxes are listed in the order of the file's four lines and of the fields in
// SetpointCoefficients.
QStringList boxTexts(const SetpointCorrectionGroup& group)
{
    return {group.Edit2->text(), group.Edit3->text(), group.Edit6->text(), group.Edit7->text()};
}

class CoefficientFilesTest : public StartedProgramTest {
protected:
    // Each window on a port of its own.
    SetpointCorrectionGroup* placeWith(const CoefficientWindow& window, int index)
    {
        Form* placed = place(QString::fromLatin1(window.device), QStringLiteral("COM%1").arg(10 + index));
        return placed ? window.group(placed) : nullptr;
    }
};

TEST_F(CoefficientFilesTest, ASaveOnAFullDiskIsReportedAndKeepsTheFileAndTheNewValuesInEffect)
{
    // The last two values differ from the defaults 1 and 0, so the check after placing proves that
    // the file was read.
    const QByteArray before = "0\r\n0\r\n1.01\r\n-0.5\r\n";
    int index = 0;
    for (const CoefficientWindow& window : coefficientWindows) {
        SCOPED_TRACE(window.device);
        const QString file = besideExecutable(QString::fromLatin1(window.file));
        // The file has to exist before the window is placed, since placing reads it.
        writeFile(file, before);
        SetpointCorrectionGroup* group = placeWith(window, index++);
        ASSERT_NE(group, nullptr);
        ASSERT_EQ(group->coefficients(), (SetpointCoefficients{0, 0, 1.01, -0.5}));
        // Compared after the failed save, to show that it leaves no partial or temporary file
        // behind.
        const QStringList filesBefore = QDir(testExecutableFolder()).entryList(QDir::Files);
        scriptedDialogs().clear();

        group->Edit6->setText(QStringLiteral("1.02"));
        group->Edit7->setText(QStringLiteral("0.25"));
        {
            // The four lines need 3 + 3 + 6 + 6 = 18 bytes, so a limit of 8 stops the save
            // partway. The limit ends with this block, which gives the second save its room.
            FileSizeLimit full(8);
            group->Button11->click();
        }

        EXPECT_EQ(readFile(file), before);
        EXPECT_EQ(QDir(testExecutableFolder()).entryList(QDir::Files), filesBefore);
        const QStringList errors = scriptedDialogs().texts(QStringLiteral("error"));
        ASSERT_EQ(errors.size(), 1);
        EXPECT_TRUE(errors[0].startsWith(QStringLiteral("Cannot create file \"") + file + QStringLiteral("\".")))
            << errors[0].toStdString();
        // What the user entered stays in effect and in the boxes, to be saved again.
        EXPECT_EQ(group->coefficients(), (SetpointCoefficients{0, 0, 1.02, 0.25}));
        EXPECT_EQ(boxTexts(*group), (QStringList{"0", "0", "1.02", "0.25"}));

        // With room on the disk the same Save stores them.
        group->Button11->click();
        EXPECT_EQ(readFile(file), QByteArray("0\r\n0\r\n1.02\r\n0.25\r\n"));
        // Still the one error from before: the second save reported nothing.
        EXPECT_EQ(scriptedDialogs().texts(QStringLiteral("error")).size(), 1);
    }
}

TEST_F(CoefficientFilesTest, WhatIsNoRegularFileInPlaceOfACoefficientFileGivesTheDefaultsWithoutHanging)
{
    // Counts on across the kinds without starting again, because the windows placed earlier in
    // this test still hold their ports.
    int index = 0;
    for (const SpecialFile& kind : specialFiles) {
        for (const CoefficientWindow& window : coefficientWindows) {
            SCOPED_TRACE(std::string(kind.kind) + " as " + window.file);
            const QString file = besideExecutable(QString::fromLatin1(window.file));
            // Made before the window is placed, so that the first read already meets it.
            ASSERT_TRUE(kind.make(file));
            scriptedDialogs().clear();

            SetpointCorrectionGroup* group = placeWith(window, index++);
            ASSERT_NE(group, nullptr);
            // The defaults are 0, 0, 1, 0 and not all zeros, as the boxes show.
            EXPECT_EQ(group->coefficients(), SetpointCoefficients{});
            EXPECT_EQ(boxTexts(*group), (QStringList{"0", "0", "1", "0"}));
            // Cancel reads the file again, just as safely.
            group->Button12->click();
            EXPECT_EQ(group->coefficients(), SetpointCoefficients{});
            // Unlike a failed save, a file that cannot be read brings up no dialog, neither on
            // placing nor on Cancel.
            EXPECT_TRUE(scriptedDialogs().texts().isEmpty());

            // Clears the path, because the next kind is made under the same file name.
            removeSpecialFile(file);
        }
    }
}

} // namespace
