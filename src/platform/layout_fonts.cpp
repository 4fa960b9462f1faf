#include "platform/layout_fonts.h"

#include <QFileInfo>
#include <QFontDatabase>
#include <QString>

namespace {
const char* const tahomaFiles[] = {"/usr/share/wine/fonts/tahoma.ttf", "/usr/share/wine/fonts/tahomabd.ttf"};
}

void loadLayoutFonts()
{
    static bool loaded = false;
    if (loaded || QFontDatabase::hasFamily(QStringLiteral("Tahoma")))
        return;
    loaded = true;
    for (const char* file : tahomaFiles) {
        const QString path = QString::fromLatin1(file);
        if (QFileInfo::exists(path))
            QFontDatabase::addApplicationFont(path);
    }
}
