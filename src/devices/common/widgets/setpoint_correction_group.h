#pragma once

#include "devices/common/codecs/setpoint_coefficients.h"

#include <QString>

class Button;
class Edit;
class GroupBox;
class Image;
class Label;
class Panel;
class QWidget;

// The "Setpoint Corrections" group in which the user edits a window's coefficients,
// kept in a file of the window class's own beside the executable. The coefficients
// in use change only when the file is loaded (at creation, Save and Cancel).
class SetpointCorrectionGroup {
public:
    SetpointCorrectionGroup(QWidget* parent, const QString& fileName, int left, int top);

    GroupBox* GroupBox2;
    Label* Label3;
    Label* Label4;
    Label* Label5;
    Label* Label6;
    Edit* Edit2;   // A
    Edit* Edit3;   // B
    Edit* Edit6;   // C
    Edit* Edit7;   // D
    Panel* Panel6;
    Image* Image4;   // the formula and its legend
    Button* Button11;   // "Save"
    Button* Button12;   // "Cancel"

    const SetpointCoefficients& coefficients() const { return coefficients_; }
    QString filePath() const;

    // The defaults, replaced by the file's four values only when all four read.
    void LoadCoefficients();
    enum class SaveOutcome { Saved, Refused, WriteFailed };
    // The boxes' values into the file. At the first box that holds no number, that
    // box is emptied and nothing is written; a file that can't be written is reported.
    SaveOutcome SaveCoefficients();
    // Save, then show what the file holds (unless it could not be written).
    void Button11Click();
    // Cancel: the file's values again, edits discarded.
    void Button12Click() { LoadCoefficients(); }

private:
    QString fileName_;
    SetpointCoefficients coefficients_;
};
