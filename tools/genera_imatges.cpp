// genera_imatges OUT_DIR ICON.xpm: paints the program's larger pictures (Pintures.h) once, at build
// time, into PNG files the toolkit embeds as resources. Each file is read back and compared with what
// was painted, so the program shows exactly the painted pixels. Text on the pictures needs the fonts,
// hence a GUI application (on the offscreen platform, no display needed).
#include "Pintures.h"

#include <QDir>
#include <QGuiApplication>
#include <QImage>

#include <cstdio>
#include <set>

namespace {

// A picture of at most 256 colours keeps them all in a palette image: smaller, quicker to read.
QImage perDesar(const QImage& imatge)
{
    std::set<QRgb> colors;
    for (int y = 0; y < imatge.height() && colors.size() <= 256; ++y)
        for (int x = 0; x < imatge.width() && colors.size() <= 256; ++x)
            colors.insert(imatge.pixel(x, y));
    if (colors.size() > 256)
        return imatge;
    return imatge.convertToFormat(QImage::Format_Indexed8, Qt::ThresholdDither | Qt::AvoidDither);
}

} // namespace

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    if (argc != 3) {
        std::fprintf(stderr, "usage: genera_imatges OUT_DIR ICON.xpm\n");
        return 2;
    }
    const QDir desti(QString::fromLocal8Bit(argv[1]));
    if (!desti.mkpath(QStringLiteral("."))) {
        std::fprintf(stderr, "genera_imatges: cannot make %s\n", argv[1]);
        return 1;
    }
    const QImage icona(QString::fromLocal8Bit(argv[2]));
    if (icona.isNull()) {
        std::fprintf(stderr, "genera_imatges: cannot read %s\n", argv[2]);
        return 1;
    }
    const struct {
        const char* nom;
        QImage imatge;
    } pintures[] = {
        {"marbre16.png", pintures::marbre(16)},
        {"marbre256.png", pintures::marbre(256)},
        {"planeta.png", pintures::planeta()},
        {"galga_termometre.png", pintures::galgaTermometre()},
        {"galga_dial.png", pintures::galgaDial()},
        {"splash.png", pintures::splash(icona)},
    };
    for (const auto& p : pintures) {
        const QString cami = desti.filePath(QLatin1String(p.nom));
        if (!perDesar(p.imatge).save(cami, "PNG")) {
            std::fprintf(stderr, "genera_imatges: cannot write %s\n", qPrintable(cami));
            return 1;
        }
        const QImage llegida = QImage(cami).convertToFormat(p.imatge.format());
        if (llegida != p.imatge) {
            std::fprintf(stderr, "genera_imatges: %s does not read back as painted\n", qPrintable(cami));
            return 1;
        }
    }
    return 0;
}
