#include "LiniaOrdres.h"

#include "Escala.h"
#include "VersioConstruccio.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>

#include <cstdio>

#include <string_view>

namespace liniaOrdres {

namespace {
const QString kEscala = QStringLiteral("escala");
const QString kCal = QStringLiteral("cal");
const QString kBin = QStringLiteral("bin");

// Options that take the next argument as their value, as QCommandLineParser takes it.
bool ambValor(std::string_view a) { return a == "--escala" || a == "--cal" || a == "--bin"; }
} // namespace

QString versio()
{
    return QStringLiteral("1.1 (") + QString::fromLatin1(kCommitConstruccio) + QLatin1Char(')');
}

void defineix(QCommandLineParser& parser)
{
    parser.setApplicationDescription(
        QStringLiteral("Visor i avaluació d'espectres d'analitzadors multicanal."));
    parser.addHelpOption();
    parser.addVersionOption();
    parser.addOption({kEscala,
                      QStringLiteral("Escala les finestres pel factor F (1 = mida original); sense, la "
                                     "tria segons la pantalla. QT_SCALE_FACTOR, si hi és, mana."),
                      QStringLiteral("F")});
    parser.addOption({kCal, QStringLiteral("Obre FITXER en començar, amb l'opció \".cal\" (text). Repetible."),
                      QStringLiteral("FITXER")});
    parser.addOption({kBin, QStringLiteral("Obre FITXER en començar, amb l'opció \".bin\" (binari). Repetible."),
                      QStringLiteral("FITXER")});
}

std::optional<Ordres> llegeix(const QCommandLineParser& parser, QString* error)
{
    Ordres ordres;
    if (parser.isSet(kEscala)) {
        const QString text = parser.value(kEscala);
        ordres.escala = escala::llegeix(text);
        if (!ordres.escala) {
            if (error)
                *error = QStringLiteral("--escala: \"%1\" no és un factor de 0.25 a 8.").arg(text);
            return std::nullopt;
        }
    }
    // The names come in the order they were written; each name's values in the same order.
    const QStringList cals = parser.values(kCal);
    const QStringList bins = parser.values(kBin);
    qsizetype iCal = 0;
    qsizetype iBin = 0;
    for (const QString& nom : parser.optionNames()) {
        const QString* cami = nullptr;
        FormatFitxer format = FormatFitxer::Text;
        if (nom == kCal && iCal < cals.size())
            cami = &cals[iCal++];
        else if (nom == kBin && iBin < bins.size()) {
            cami = &bins[iBin++];
            format = FormatFitxer::Binari;
        }
        if (!cami)
            continue;
        // An empty name stays empty, so that loading it says what "Obrir" says with nothing chosen.
        ordres.obertures.push_back({format, cami->isEmpty() ? QString()
                                                            : QDir::toNativeSeparators(QDir::current().absoluteFilePath(*cami))});
    }
    return ordres;
}

Ordres processa(const QCoreApplication& app)
{
    QCoreApplication::setApplicationName(QStringLiteral("Zentavo"));
    QCoreApplication::setApplicationVersion(versio());
    QCommandLineParser parser;
    defineix(parser);
    parser.process(app);
    QString error;
    std::optional<Ordres> ordres = llegeix(parser, &error);
    if (!ordres) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        std::exit(1);
    }
    return std::move(*ordres);
}

std::optional<QString> escalaEscrita(int argc, char** argv)
{
    std::optional<QString> escala;
    for (int i = 1; i < argc; ++i) {
        const std::string_view a = argv[i];
        if (a == "--")
            break;
        if (a == "--escala" && i + 1 < argc)
            escala = QString::fromLocal8Bit(argv[i + 1]);
        else if (a.substr(0, 9) == "--escala=")
            escala = QString::fromLocal8Bit(argv[i] + 9);
        if (ambValor(a))
            ++i;
    }
    return escala;
}

bool nomesText(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i) {
        const std::string_view a = argv[i];
        if (a == "--")
            break;
        if (a == "-h" || a == "--help" || a == "-?" || a == "--help-all" || a == "-v" || a == "--version")
            return true;
        if (ambValor(a))
            ++i;
    }
    return false;
}

} // namespace liniaOrdres
