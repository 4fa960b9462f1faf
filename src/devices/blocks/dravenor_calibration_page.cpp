#include "devices/blocks/dravenor_calibration_page.h"

#include "forms/forms.h"

namespace {

CheckBox* box(QWidget* page, const QString& name, const QString& caption, int top, bool enabled)
{
    auto* check = new CheckBox(page, name);
    check->setCaption(caption);
    check->setBounds(16, top, 120, 17);
    check->setEnabled(enabled);
    return check;
}

}

DravenorCalibrationPage::DravenorCalibrationPage(QWidget* page, Model model) : model_(model)
{
    CheckBox1 = box(page, QStringLiteral("CheckBox1"), QStringLiteral("Controller"), 80, false);
    CheckBox2 = box(page, QStringLiteral("CheckBox2"), QStringLiteral("Indicator"), 100, false);
    CheckBox3 = box(page, QStringLiteral("CheckBox3"), QStringLiteral("WriteC"), 120, false);
    CheckBox4 = box(page, QStringLiteral("CheckBox4"), QStringLiteral("WriteI"), 140, false);
    CheckBox5 = box(page, QStringLiteral("CheckBox5"), QStringLiteral("UserCal"), 160, false);
    CheckBox6 = box(page, QStringLiteral("CheckBox6"), QStringLiteral("Send533=1"), 180, true);
    CheckBox7 = box(page, QStringLiteral("CheckBox7"), QStringLiteral("CalCoeffs C"), 200, true);
    CheckBox8 = box(page, QStringLiteral("CheckBox8"), QStringLiteral("CalCoeffs I"), 220, true);
    Memo2 = new Memo(page, QStringLiteral("Memo2"));
    Memo2->setBounds(150, 80, 300, 160);
    Label3 = new Label(page, QStringLiteral("Label3"));
    Label3->setCaption(QStringLiteral("Point n         PV"));
    Label3->setBounds(16, 250, 120, 13);
    Edit2 = new Edit(page, QStringLiteral("Edit2"));
    Edit2->setBounds(16, 266, 60, 21);
    Edit3 = new Edit(page, QStringLiteral("Edit3"));
    Edit3->setBounds(80, 266, 60, 21);
}

bool DravenorCalibrationPage::requestsTicked() const
{
    return false;
}

bool DravenorCalibrationPage::runRequests(InstrumentConnection& link, TrafficLog& log, MdiFrame* frame)
{
    Q_UNUSED(link);
    Q_UNUSED(log);
    Q_UNUSED(frame);
    return true;
}
