/*
 * Builds the group of coefficient boxes, formula picture and two buttons, and moves the
 * coefficients between boxes, memory and file. The constructor only makes the controls;
 * LoadCoefficients has to run before the boxes show values. Loading goes from the file to
 * coefficients_ and on to the boxes, saving from the boxes to coefficients_ and on to the file.
 */
#include "devices/common/widgets/setpoint_correction_group.h"

#include "forms/button.h"
#include "forms/edit.h"
#include "forms/group_box.h"
#include "forms/image.h"
#include "forms/label.h"
#include "forms/panel.h"
#include "platform/app_paths.h"
#include "platform/dialogs.h"
#include "platform/file_access.h"
#include "platform/number_text.h"

#include <QPainter>

namespace {

// The coordinates fit the 294 by 88 picture set up in the constructor: the legend ends at 34 + 52
// = 86.
void drawFormula(QPainter& p)
{
    p.setPen(Qt::black);
    QFont font(QStringLiteral("Times New Roman"), 14);
    font.setItalic(true);
    p.setFont(font);
    p.drawText(QRect(0, 4, 294, 26), Qt::AlignCenter, QStringLiteral("y = Ax³ + Bx² + Cx + D"));
    p.setFont(QFont(QStringLiteral("Tahoma"), 7));
    p.drawText(QRect(8, 34, 280, 52), Qt::AlignLeft | Qt::TextWordWrap,
               QStringLiteral("y = corrected setpoint, as sent to the controller\n"
                              "x = nominal setpoint\n"
                              "A, B, C, D = coefficients from the calibration of the instrument"));
}

}

SetpointCorrectionGroup::SetpointCorrectionGroup(QWidget* parent, const QString& fileName, int left, int top)
    : fileName_(fileName)
{
    GroupBox2 = new GroupBox(parent, QStringLiteral("GroupBox2"));
    GroupBox2->setCaption(QStringLiteral("Setpoint Corrections"));
    GroupBox2->setBounds(left, top, 320, 260);
    // Pointers to the members let one loop create each label and box and store it in its field.
    Label** labels[] = {&Label3, &Label4, &Label5, &Label6};
    Edit** boxes[] = {&Edit2, &Edit3, &Edit6, &Edit7};
    const char* const letters = "ABCD";
    // The boxes' numbers have a gap, so their names come from a table, while the labels' names are
    // counted from 3.
    const char* const boxNames[] = {"Edit2", "Edit3", "Edit6", "Edit7"};
    // Rows are 28 pixels apart: the last box starts at 22 + 84 = 106 and ends at 127, above the
    // panel at 136.
    for (int i = 0; i < 4; ++i) {
        Label* label = new Label(GroupBox2, QStringLiteral("Label%1").arg(3 + i));
        label->setCaption(QStringLiteral("Coeff ") + QLatin1Char(letters[i]));
        label->setLeft(12);
        label->setTop(26 + 28 * i);
        Edit* box = new Edit(GroupBox2, QString::fromLatin1(boxNames[i]));
        box->setGeometry(70, 22 + 28 * i, 120, 21);
        *labels[i] = label;
        *boxes[i] = box;
    }
    Panel6 = new Panel(GroupBox2, QStringLiteral("Panel6"));
    Panel6->setColor(Qt::white);
    Panel6->setBounds(12, 136, 296, 90);
    Image4 = new Image(Panel6, QStringLiteral("Image4"));
    // One pixel in from each side, which leaves the panel's edge visible around the picture.
    Image4->setBounds(1, 1, 294, 88);
    Image4->draw(drawFormula);
    Button11 = new Button(GroupBox2, QStringLiteral("Button11"));
    Button11->setCaption(QStringLiteral("Save"));
    Button11->setBounds(200, 22, 75, 25);
    // The handlers hold this object's address, so it must neither move nor go while the buttons
    // can be clicked.
    Button11->onClick = [this] { Button11Click(); };
    Button12 = new Button(GroupBox2, QStringLiteral("Button12"));
    Button12->setCaption(QStringLiteral("Cancel"));
    Button12->setBounds(200, 56, 75, 25);
    Button12->onClick = [this] { Button12Click(); };
}

QString SetpointCorrectionGroup::filePath() const
{
    return besideExecutable(fileName_);
}

void SetpointCorrectionGroup::LoadCoefficients()
{
    coefficients_ = {};
    // Whatever cannot be read (a special file included) leaves the defaults, unreported.
    const FileContents file = readRegularFile(filePath(), SettingsFileMaxSize);
    // The file counts as a whole: if its bytes don't give a full set, the defaults stand for all
    // four.
    if (file.ok())
        coefficients_ = coefficientsFromFile(file.bytes).value_or(SetpointCoefficients{});
    const SetpointCoefficients& c = coefficients_;
    Edit2->setText(formatGeneral(c.A));
    Edit3->setText(formatGeneral(c.B));
    Edit6->setText(formatGeneral(c.C));
    Edit7->setText(formatGeneral(c.D));
}

SetpointCorrectionGroup::SaveOutcome SetpointCorrectionGroup::SaveCoefficients()
{
    coefficients_ = {};
    Edit* const boxes[] = {Edit2, Edit3, Edit6, Edit7};
    // The order A, B, C, D must match that of boxes, because firstInvalid is used as its index: a
    // bad C gives 2, which empties Edit6.
    const CoefficientEntry entry =
        coefficientsFromTexts({Edit2->text(), Edit3->text(), Edit6->text(), Edit7->text()});
    if (!entry.coefficients) {
        boxes[entry.firstInvalid]->setText(QString());
        return SaveOutcome::Refused;
    }
    coefficients_ = *entry.coefficients;
    // A failed write leaves the old file whole.
    QString reason;
    if (writeWholeFile(filePath(), coefficientFileBytes(coefficients_), &reason))
        return SaveOutcome::Saved;
    dialogs().error(QStringLiteral("Cannot create file \"%1\". %2").arg(filePath(), reason));
    return SaveOutcome::WriteFailed;
}

void SetpointCorrectionGroup::Button11Click()
{
    // After a refusal the reload also fills the emptied box from the file. After a failed write it
    // is skipped, so what was typed stays for another try.
    if (SaveCoefficients() != SaveOutcome::WriteFailed)
        LoadCoefficients();
}
