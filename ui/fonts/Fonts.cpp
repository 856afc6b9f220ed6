#include "Fonts.h"

#include <QStringList>

namespace fonts {

namespace {
QFont fontAmb(const QStringList& families, double punts, bool negreta, bool cursiva = false)
{
    QFont f;
    f.setFamilies(families);
    f.setPointSizeF(punts);
    f.setBold(negreta);
    f.setItalic(cursiva);
    f.setStyleStrategy(QFont::PreferAntialias);
    return f;
}
} // namespace

QFont sansSerif(double punts, bool negreta, bool cursiva)
{
    return fontAmb({QStringLiteral("Liberation Sans"), QStringLiteral("DejaVu Sans")}, punts, negreta, cursiva);
}

QFont arial(double punts, bool negreta)
{
    return fontAmb({QStringLiteral("Liberation Sans"), QStringLiteral("DejaVu Sans")}, punts, negreta);
}

QFont courier(double punts, bool negreta)
{
    return fontAmb({QStringLiteral("Liberation Mono"), QStringLiteral("DejaVu Sans Mono")}, punts, negreta);
}

QFont gotica(double punts, bool negreta)
{
    // The Debian package names its family after the file.
    return fontAmb({QStringLiteral("Blankenburg_UNZ1A"), QStringLiteral("Blankenburg"), QStringLiteral("DejaVu Serif")},
                   punts, negreta);
}

QFont controls() { return sansSerif(8.25); }

} // namespace fonts
