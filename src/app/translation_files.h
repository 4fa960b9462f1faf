#pragma once

#include <QList>
#include <QString>
#include <functional>

class QWidget;

// Translation files lie beside the executable: headerless sequences of fixed-size
// records. The table files and the tip file supply texts by record number; the
// caption file names the component each record translates.
inline const QString DynamicCaptionFileName = QStringLiteral("interface-p.trn");
inline const QString PropertyCaptionFileName = QStringLiteral("interface-prop.trn");
inline const QString MessageTextFileName = QStringLiteral("interface-m.trn");
inline const QString BalloonTipFileName = QStringLiteral("interface-b.trn");
inline const QString CaptionFileName = QStringLiteral("interface-c.trn");

// Default text (255) and translated text (255), each a length byte plus its field.
constexpr int TranslationTextRecordSize = 512;
// Default text (255), translated text (255), component class (25), owner form class (25),
// component name (100).
constexpr int TranslationCaptionRecordSize = 665;

// The class name a window reports for itself, under which caption records address it.
using WindowClassName = std::function<QString(QWidget*)>;
// Reads the "kelmarClassName" property every form sets.
QString windowClassProperty(QWidget* window);

// Reads "interface-p.trn" into the current texts of DynamicCaptions. The error box uses
// the built-in English text, so it reads right even before MessageTexts is filled.
void LoadDynamicCaptions();

// Reads "interface-prop.trn" into PropertyCaptions, "interface-m.trn" into MessageTexts,
// "interface-b.trn" into BalloonTips, then applies "interface-c.trn" to the given windows,
// which must be in the order of their creation.
void LoadTranslationFiles(const QList<QWidget*>& windows,
                          const WindowClassName& classNameOf = windowClassProperty);
