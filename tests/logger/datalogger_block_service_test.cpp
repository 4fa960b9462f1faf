#include "devices/blocks/dravenor_calibration_page.h"
#include "forms/forms.h"
#include "logger/datalogger_window.h"
#include "support/scripted_dialogs.h"
#include "support/started_program.h"

#include <gtest/gtest.h>
#include <memory>
#include <vector>

namespace {

using Model = DravenorCalibrationPage::Model;

// The block-service panel of the datalogger the program opens, with block windows
// stood in for by forms that carry the calibration page under the blocks' captions.
class DataloggerBlockServiceTest : public StartedProgramTest {
protected:
    struct Window {
        const char* caption;
        Model model;
        bool served;
    };
    void SetUp() override
    {
        StartedProgramTest::SetUp();
        const Window windows[] = {
            {"Dravenor Tollin-Block on COM3", Model::BModel, true},
            {"Dravenor Sarnel-Block on COM4", Model::SModel, true},
            // Same page, not addressed by the panel.
            {"Dravenor Black Body Source on COM5", Model::SModel, false},
            {"Lauda Ecoline Staredition on COM6", Model::BModel, false},
        };
        for (const Window& w : windows) {
            auto* form = new Form(QStringLiteral("TBlockServiceTestWindow"));
            form->setCaption(QString::fromLatin1(w.caption));
            pages.push_back(std::make_unique<DravenorCalibrationPage>(form, w.model));
            served.push_back(w.served);
        }
        logger = datalogger();
        ASSERT_TRUE(logger);
    }
    // The program never shows the panel (its edition settings are off); a test does.
    void showPanel() { logger->Panel19->setVisible(true); }

    // The names of the ticked boxes of each window, in the order made.
    std::vector<QStringList> ticked() const
    {
        std::vector<QStringList> all;
        for (const auto& page : pages) {
            QStringList names;
            for (CheckBox* box : boxes(*page))
                if (box->checked())
                    names << box->objectName();
            all.push_back(names);
        }
        return all;
    }
    void untickAll()
    {
        for (const auto& page : pages)
            for (CheckBox* box : boxes(*page))
                box->setChecked(false);
    }
    static std::vector<CheckBox*> boxes(const DravenorCalibrationPage& p)
    {
        return {p.CheckBox1, p.CheckBox2, p.CheckBox3, p.CheckBox4,
                p.CheckBox5, p.CheckBox6, p.CheckBox7, p.CheckBox8};
    }

    TDataloggerWindow* logger = nullptr;
    std::vector<std::unique_ptr<DravenorCalibrationPage>> pages;
    std::vector<bool> served;
};

TEST_F(DataloggerBlockServiceTest, ThePanelIsHiddenInTheProgramAndCarriesItsButtons)
{
    TDataloggerWindow* fresh = logger;
    EXPECT_FALSE(fresh->Panel19->visible());
    EXPECT_EQ(fresh->RequestButton->caption(), QStringLiteral("Request"));
    EXPECT_EQ(fresh->SendButton->caption(), QStringLiteral("Send"));
    EXPECT_EQ(fresh->CalCoeffsButton->caption(), QStringLiteral("Cal Coeffs"));
    EXPECT_TRUE(fresh->Controller->checked());
    EXPECT_FALSE(fresh->WaitLabel->visible());
}

TEST_F(DataloggerBlockServiceTest, EachButtonTicksTheChosenUnitsBoxOfEveryServedBlock)
{
    showPanel();
    logger->Edit39->setText(QStringLiteral("123456"));
    logger->Edit40->setText(QStringLiteral("78"));
    struct Case {
        Button* button;
        bool controller;
        const char* box;
    };
    const Case cases[] = {
        {logger->RequestButton, true, "CheckBox1"}, {logger->RequestButton, false, "CheckBox2"},
        {logger->SendButton, true, "CheckBox3"},    {logger->SendButton, false, "CheckBox4"},
        {logger->CalCoeffsButton, true, "CheckBox7"}, {logger->CalCoeffsButton, false, "CheckBox8"},
    };
    for (const Case& c : cases) {
        untickAll();
        (c.controller ? logger->Controller : logger->Indicator)->setChecked(true);
        c.button->click();
        const std::vector<QStringList> now = ticked();
        for (size_t w = 0; w < now.size(); ++w)
            EXPECT_EQ(now[w], served[w] ? QStringList{QString::fromLatin1(c.box)} : QStringList{})
                << c.box << " window " << w;
    }
    EXPECT_TRUE(logger->WaitLabel->visible());
    EXPECT_TRUE(scriptedDialogs().shown.empty());
}

TEST_F(DataloggerBlockServiceTest, SendWithoutIntegersWarnsAndTicksNothing)
{
    const std::pair<const char*, const char*> cases[] = {
        {"123456.5", "78"}, {"123456", "x"}, {"", "78"}, {"123456", ""}, {"12 34", "78"},
    };
    showPanel();
    for (const auto& [whole, fraction] : cases) {
        scriptedDialogs().clear();
        logger->Edit39->setText(QString::fromLatin1(whole));
        logger->Edit40->setText(QString::fromLatin1(fraction));
        for (RadioButton* unit : {logger->Controller, logger->Indicator}) {
            unit->setChecked(true);
            logger->SendButton->click();
        }
        EXPECT_EQ(scriptedDialogs().texts(QStringLiteral("warning")),
                  QStringList(2, QStringLiteral("Please enter integer values only")))
            << whole << "|" << fraction;
        for (const QStringList& names : ticked())
            EXPECT_TRUE(names.isEmpty()) << whole << "|" << fraction;
    }
}

}
