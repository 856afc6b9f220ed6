#include "Noms.h"

namespace noms {

QString visible(const QByteArray& brut) { return visible(QString::fromUtf8(brut)); }

QString visible(const QString& text)
{
    QString res;
    res.reserve(text.size());
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u >= 0x20 && u != 0x7f) {
            res += c;
        } else if (u == '\n') {
            res += QLatin1String("\\n");
        } else if (u == '\t') {
            res += QLatin1String("\\t");
        } else if (u == '\r') {
            res += QLatin1String("\\r");
        } else {
            res += QStringLiteral("\\x%1").arg(int(u), 2, 16, QLatin1Char('0'));
        }
    }
    return res;
}

} // namespace noms
