#pragma once

#include <QString>
#include <array>

// The translatable texts every window reads by a 0-based index. Windows show an
// entry's current text; the default is the English text, kept so that a
// translation file that lacks an entry can fall back to it.
struct TextEntry {
    QString defaultText;
    QString current;
};

// Texts are held in a single-byte code page with a length byte, so no text is longer.
constexpr int MaxTextLength = 255;

constexpr int MessageTextCount = 75;
constexpr int DynamicCaptionCount = 125;
constexpr int PropertyCaptionCount = 50;
constexpr int BalloonTipCount = 50;

extern std::array<TextEntry, MessageTextCount> MessageTexts;
extern std::array<TextEntry, DynamicCaptionCount> DynamicCaptions;
extern std::array<TextEntry, PropertyCaptionCount> PropertyCaptions;
extern std::array<QString, BalloonTipCount> BalloonTips; // current text only

inline QString dynamicCaption(int index) { return DynamicCaptions.at(std::size_t(index)).current; }
inline QString propertyCaption(int index) { return PropertyCaptions.at(std::size_t(index)).current; }

// Empties every text of the four tables, as the frame window finds them at creation.
void ClearTextTables();

// Fill the default texts (MessageTexts, DynamicCaptions, PropertyCaptions) or the
// texts (BalloonTips) with the English defaults; the current texts of the first three
// are left to the translation files.
void InitDynamicCaptions();
void InitBalloonTipTexts();
void InitPropertyCaptions();
void InitMessageTexts();
// Every table at its defaults, shown as they are when no translation file exists.
void InitTextTablesWithoutTranslations();

// The English default of a MessageTexts entry, whether or not the table has been
// filled yet; boxes that can appear before InitMessageTexts use it.
QString defaultMessageText(int index);

// The application title a program gets before it sets its own: the executable's name
// without folder and extension, first character as is, the rest in lower case.
QString applicationTitleFor(const QString& executablePath);
