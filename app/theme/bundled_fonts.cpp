#include "theme/bundled_fonts.h"

#include <QDebug>
#include <QFont>
#include <QFontDatabase>

// Resources of a static library must be pulled in by name.
static void initAssetResources()
{
    Q_INIT_RESOURCE(corvane_assets);
}

namespace corvane {

void registerBundledFonts()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    initAssetResources();
    static const char *const files[] = {
        ":/assets/fonts/Manrope-Regular.ttf",       ":/assets/fonts/Manrope-SemiBold.ttf",
        ":/assets/fonts/Manrope-Bold.ttf",          ":/assets/fonts/Fraunces-SemiBold.ttf",
        ":/assets/fonts/DejaVuSerif.ttf",           ":/assets/fonts/DejaVuSerif-Bold.ttf",
        ":/assets/icons/MaterialIcons-Regular.ttf",
    };
    for (const char *file : files) {
        if (QFontDatabase::addApplicationFont(QString::fromLatin1(file)) < 0)
            qDebug() << "Corvane: could not load font" << file;
    }
    // Georgia has no free copy; the review preview asks for it by name.
    QFont::insertSubstitution(QStringLiteral("Georgia"), QStringLiteral("DejaVu Serif"));
}

} // namespace corvane
