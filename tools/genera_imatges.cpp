// genera_imatges OUT_DIR ICON.xpm...: makes the program's pictures once, at build time, into PNG files the
// toolkit embeds as resources (OUT_DIR/icones, OUT_DIR/pintures): each icon read from its XPM text, and the larger
// pictures painted by Pintures.h (the splash carries the icon named icona.xpm). Each file is read back and compared
// with what was made, so the program shows exactly those pixels. Text on the pictures needs the fonts, hence a GUI
// application (on the offscreen platform, no display needed).
#include "Pintures.h"

#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>

#include <cstdio>
#include <set>
#include <vector>

namespace {

// A picture of at most 256 colours keeps them all in a palette image: smaller, quicker to read. (An
// icon comes from its XPM text with its palette already.)
QImage perDesar(const QImage& imatge)
{
    if (imatge.format() == QImage::Format_Indexed8)
        return imatge;
    std::set<QRgb> colors;
    for (int y = 0; y < imatge.height() && colors.size() <= 256; ++y)
        for (int x = 0; x < imatge.width() && colors.size() <= 256; ++x)
            colors.insert(imatge.pixel(x, y));
    if (colors.size() > 256)
        return imatge;
    return imatge.convertToFormat(QImage::Format_Indexed8, Qt::ThresholdDither | Qt::AvoidDither);
}

bool desa(const QImage& imatge, const QString& cami)
{
    if (!perDesar(imatge).save(cami, "PNG")) {
        std::fprintf(stderr, "genera_imatges: cannot write %s\n", qPrintable(cami));
        return false;
    }
    const QImage llegida = QImage(cami).convertToFormat(QImage::Format_ARGB32);
    if (llegida != imatge.convertToFormat(QImage::Format_ARGB32)) {
        std::fprintf(stderr, "genera_imatges: %s does not read back as made\n", qPrintable(cami));
        return false;
    }
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    if (argc < 3) {
        std::fprintf(stderr, "usage: genera_imatges OUT_DIR ICON.xpm...\n");
        return 2;
    }
    // Icons and pictures in folders of their own, as the resources name them.
    const QDir arrel(QString::fromLocal8Bit(argv[1]));
    const QDir icones(arrel.filePath(QStringLiteral("icones"))), desti(arrel.filePath(QStringLiteral("pintures")));
    if (!arrel.mkpath(QStringLiteral("icones")) || !arrel.mkpath(QStringLiteral("pintures"))) {
        std::fprintf(stderr, "genera_imatges: cannot make %s\n", argv[1]);
        return 1;
    }
    QImage icona;
    for (int i = 2; i < argc; ++i) {
        const QString xpm = QString::fromLocal8Bit(argv[i]);
        // Its palette goes into the PNG as it is, the XPM's "None" colour as a transparent entry.
        const QImage imatge(xpm);
        if (imatge.isNull()) {
            std::fprintf(stderr, "genera_imatges: cannot read %s\n", argv[i]);
            return 1;
        }
        const QFileInfo info(xpm);
        if (info.fileName() == QLatin1String("icona.xpm"))
            icona = imatge;
        if (!desa(imatge, icones.filePath(info.completeBaseName() + QStringLiteral(".png"))))
            return 1;
    }
    if (icona.isNull()) {
        std::fprintf(stderr, "genera_imatges: icona.xpm is not among the icons\n");
        return 1;
    }
    const struct {
        const char* nom;
        QImage imatge;
    } pintures[] = {
        {"marbre16.png", pintures::marbre(16)},    {"marbre256.png", pintures::marbre(256)},
        {"planeta.png", pintures::planeta()},      {"galga_termometre.png", pintures::galgaTermometre()},
        {"galga_dial.png", pintures::galgaDial()}, {"splash.png", pintures::splash(icona)},
    };
    for (const auto& p : pintures)
        if (!desa(p.imatge, desti.filePath(QLatin1String(p.nom))))
            return 1;
    return 0;
}
