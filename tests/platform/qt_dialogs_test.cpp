#include "platform/dialogs.h"

#include <QApplication>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QMessageBox>

#include <gtest/gtest.h>

namespace {

// The program's own small font, as it sets it at start, and its name as the boxes' title.
class QtMessageBoxTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        QApplication::setFont(QFont(QStringLiteral("Tahoma"), 8));
        QGuiApplication::setApplicationDisplayName(QStringLiteral("Dravenor Norvick"));
    }
    void TearDown() override
    {
        QApplication::setFont(font_);
        QGuiApplication::setApplicationDisplayName(name_);
    }

private:
    QFont font_ = QApplication::font();
    QString name_ = QGuiApplication::applicationDisplayName();
};

TEST_F(QtMessageBoxTest, AShortBoxIsWideEnoughForAWindowManagerToShowItsWholeTitle)
{
    // A title bar draws the title at least this large, in bold, beside the window's icon
    // and its close, maximise and minimise buttons.
    QFont titleFont = QFontDatabase::systemFont(QFontDatabase::TitleFont);
    titleFont.setBold(true);
    titleFont.setPointSizeF(std::max<qreal>(titleFont.pointSizeF(), 11));
    const QFontMetrics title(titleFont);
    const int titleBar = title.horizontalAdvance(QStringLiteral("Dravenor Norvick")) + 4 * title.height();
    const struct {
        MessageKind kind;
        const char* text;
    } cases[] = {
        {MessageKind::Information, "Serial Port cannot be opened."},
        {MessageKind::Warning, "Cannot open serial port"},
        {MessageKind::Information, "OK"},
        {MessageKind::Question, "Clear?"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const std::unique_ptr<QMessageBox> box = messageBox(c.kind, QString::fromLatin1(c.text), {DialogButton::Ok});
        box->show();
        QCoreApplication::processEvents();
        EXPECT_EQ(box->windowTitle(), QStringLiteral("Dravenor Norvick"));
        EXPECT_GE(box->frameGeometry().width(), titleBar);
        box->close();
    }
}

} // namespace
