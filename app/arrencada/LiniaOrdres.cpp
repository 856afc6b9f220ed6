#include "LiniaOrdres.h"

#include "Escala.h"
#include "VersioConstruccio.h"

#include <QCommandLineParser>
#include <QFile>
#include <QStringList>

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <string_view>
#include <vector>

namespace liniaOrdres {

namespace {

const QString kAjuda = QStringLiteral("help");
const QString kVersio = QStringLiteral("version");
const QString kEscala = QStringLiteral("escala");
const QString kCal = QStringLiteral("cal");
const QString kBin = QStringLiteral("bin");

struct Opcio {
    QStringList noms;
    const char* descripcio;
    QString valor; // the value's name in the help; empty for an option without one
};

const std::vector<Opcio>& opcions()
{
    static const std::vector<Opcio> llista{
        {{QStringLiteral("h"), QStringLiteral("?"), kAjuda}, "Mostra aquesta ajuda i acaba.", {}},
        {{QStringLiteral("v"), kVersio}, "Mostra la versió i acaba.", {}},
        {{kEscala},
         "Escala les finestres pel factor F (1 = mida original); sense, la tria segons la pantalla. "
         "QT_SCALE_FACTOR, si hi és, mana.",
         QStringLiteral("F")},
        {{kCal}, "Obre FITXER en començar, amb l'opció \".cal\" (text). Repetible.", QStringLiteral("FITXER")},
        {{kBin}, "Obre FITXER en començar, amb l'opció \".bin\" (binari). Repetible.", QStringLiteral("FITXER")},
    };
    return llista;
}

// The arguments are handed to the parser one byte to one character (Latin-1), so that every byte
// comes back out as it went in; the option names are ASCII and read the same either way.
QString comLletres(const QByteArray& bytes) { return QString::fromLatin1(bytes); }
QByteArray comBytes(const QString& lletres) { return lletres.toLatin1(); }
// Bytes shown in a message, in the terminal's encoding.
QString visible(const QString& lletres) { return QString::fromLocal8Bit(comBytes(lletres)); }

// Options the application object takes out of argv itself, with one dash or two, as Qt 6 reads them:
// those followed by a value, and those alone.
bool opcioQt(std::string_view a, bool* ambValor)
{
    static constexpr std::string_view kAmbValor[] = {"-platform",
                                                     "-platformpluginpath",
                                                     "-platformtheme",
                                                     "-plugin",
                                                     "-qwindowgeometry",
                                                     "-geometry",
                                                     "-qwindowtitle",
                                                     "-title",
                                                     "-qwindowicon",
                                                     "-icon",
                                                     "-session",
                                                     "-style",
                                                     "-stylesheet",
                                                     "-display",
                                                     "-name",
                                                     "-visual"};
    static constexpr std::string_view kSoles[] = {"-reverse", "-testability", "-nograb",
                                                  "-dograb",  "-sync",        "-widgetcount"};
    static constexpr std::string_view kAmbIgual[] = {"-style=", "-stylesheet=", "-qmljsdebugger="};
    if (a.size() > 2 && a[0] == '-' && a[1] == '-')
        a.remove_prefix(1);
    *ambValor = false;
    for (std::string_view o : kAmbIgual)
        if (a.substr(0, o.size()) == o)
            return true;
    for (std::string_view o : kSoles)
        if (a == o)
            return true;
    for (std::string_view o : kAmbValor)
        if (a == o) {
            *ambValor = true;
            return true;
        }
    return false;
}

QString nomAmbGuions(const QString& nom)
{
    return (nom.size() == 1 ? QStringLiteral("-") : QStringLiteral("--")) + nom;
}

const Opcio* busca(const QString& nom)
{
    for (const Opcio& o : opcions())
        if (o.noms.contains(nom))
            return &o;
    return nullptr;
}

// Why the parser refused `arguments`: an unknown option, a value missing or one given to an option
// that takes none.
QString motiu(const QCommandLineParser& parser, const QStringList& arguments)
{
    const QStringList desconegudes = parser.unknownOptionNames();
    if (!desconegudes.isEmpty()) {
        QStringList noms;
        for (const QString& n : desconegudes)
            noms << QLatin1Char('"') + visible(nomAmbGuions(n)) + QLatin1Char('"');
        return (desconegudes.size() == 1 ? QStringLiteral("Opció desconeguda: %1.")
                                         : QStringLiteral("Opcions desconegudes: %1."))
                   .arg(noms.join(QStringLiteral(", "))) +
               QStringLiteral(" Les opcions, amb --help.");
    }
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString& a = arguments[i];
        if (a == QLatin1String("--"))
            break;
        if (!a.startsWith(QLatin1Char('-')) || a.size() < 2)
            continue;
        const QString cos = a.mid(a.startsWith(QLatin1String("--")) ? 2 : 1);
        const qsizetype igual = cos.indexOf(QLatin1Char('='));
        const Opcio* o = busca(igual < 0 ? cos : cos.left(igual));
        if (!o)
            continue;
        if (o->valor.isEmpty() && igual >= 0)
            return QStringLiteral("L'opció \"%1\" no porta cap valor.").arg(nomAmbGuions(cos.left(igual)));
        if (!o->valor.isEmpty() && igual < 0) {
            if (i + 1 == arguments.size())
                return QStringLiteral("Falta el valor (%1) després de \"%2\".").arg(o->valor, a);
            ++i;
        }
    }
    return QStringLiteral("La línia d'ordres no es pot llegir. Les opcions, amb --help.");
}

QString ajuda(const QString& programa)
{
    QStringList columna;
    qsizetype ample = 0;
    for (const Opcio& o : opcions()) {
        QStringList noms;
        for (const QString& n : o.noms)
            noms << nomAmbGuions(n);
        QString c = noms.join(QStringLiteral(", "));
        if (!o.valor.isEmpty())
            c += QStringLiteral(" <%1>").arg(o.valor);
        ample = std::max(ample, c.size());
        columna << c;
    }
    QString text = QStringLiteral("Ús: %1 [opcions] [fitxer...]\n"
                                  "Visor i avaluació d'espectres d'analitzadors multicanal.\n"
                                  "Cada fitxer (ORTEC .Spe, .Chn o .Spc, IEC 61455, Canberra CNF, N42, CSV) es\n"
                                  "carrega en començar; el format es troba pel contingut.\n\n"
                                  "Opcions:\n")
                       .arg(programa);
    // Descriptions wrapped at word ends within 79 columns, under each other.
    const qsizetype sagnat = 2 + ample + 2;
    const qsizetype lloc = std::max<qsizetype>(79 - sagnat, 20);
    for (std::size_t i = 0; i < opcions().size(); ++i) {
        text += QStringLiteral("  ") + columna[qsizetype(i)].leftJustified(ample + 2);
        qsizetype ocupat = 0;
        for (const QString& paraula : QString::fromUtf8(opcions()[i].descripcio).split(QLatin1Char(' '))) {
            if (ocupat > 0 && ocupat + 1 + paraula.size() > lloc) {
                text += QLatin1Char('\n') + QString(sagnat, QLatin1Char(' '));
                ocupat = 0;
            } else if (ocupat > 0) {
                text += QLatin1Char(' ');
                ++ocupat;
            }
            text += paraula;
            ocupat += paraula.size();
        }
        text += QLatin1Char('\n');
    }
    return text;
}

QByteArray carpetaActual()
{
    std::vector<char> b(4096);
    while (!::getcwd(b.data(), b.size())) {
        if (errno != ERANGE)
            return {};
        b.resize(b.size() * 2);
    }
    return QByteArray(b.data());
}

} // namespace

QString versio() { return QStringLiteral("1.1 (") + QString::fromLatin1(kCommitConstruccio) + QLatin1Char(')'); }

Obertura obertura(FormatFitxer format, const QByteArray& escrit)
{
    if (escrit.isEmpty())
        return {format, QString(), QByteArray()};
    QByteArray cami = escrit;
    if (!cami.startsWith('/')) {
        QByteArray carpeta = carpetaActual();
        if (!carpeta.endsWith('/'))
            carpeta += '/';
        cami = carpeta + escrit;
    }
    return {format, QFile::decodeName(cami), cami};
}

Lectura llegeix(int argc, char** argv)
{
    QStringList arguments;
    arguments << (argc > 0 && argv[0] ? comLletres(argv[0]) : QStringLiteral("zentavo"));
    for (int i = 1; i < argc; ++i) {
        bool ambValor = false;
        if (opcioQt(argv[i], &ambValor)) {
            if (ambValor)
                ++i;
            continue;
        }
        arguments << comLletres(argv[i]);
    }

    QCommandLineParser parser;
    for (const Opcio& o : opcions())
        parser.addOption(QCommandLineOption(o.noms, QString::fromUtf8(o.descripcio), o.valor));
    Lectura lectura;
    if (!parser.parse(arguments)) {
        lectura.fi = Fi::Error;
        lectura.text = motiu(parser, arguments);
        return lectura;
    }
    if (parser.isSet(kAjuda)) {
        const QByteArray programa = comBytes(arguments.front());
        lectura.fi = Fi::Ajuda;
        lectura.text = ajuda(QFile::decodeName(programa.mid(programa.lastIndexOf('/') + 1)));
        return lectura;
    }
    if (parser.isSet(kVersio)) {
        lectura.fi = Fi::Versio;
        lectura.text = QStringLiteral("Zentavo ") + versio() + QLatin1Char('\n');
        return lectura;
    }
    Ordres& ordres = lectura.ordres;
    if (parser.isSet(kEscala)) {
        const QString text = visible(parser.value(kEscala));
        ordres.escala = escala::llegeix(text);
        if (!ordres.escala) {
            lectura.fi = Fi::Error;
            lectura.text = QStringLiteral("--escala: \"%1\" no és un factor de 0.25 a 8.").arg(text);
            return lectura;
        }
    }
    // The names come in the order they were written; each name's values in the same order.
    const QStringList cals = parser.values(kCal);
    const QStringList bins = parser.values(kBin);
    qsizetype iCal = 0;
    qsizetype iBin = 0;
    for (const QString& nom : parser.optionNames()) {
        if (nom == kCal && iCal < cals.size())
            ordres.obertures.push_back(obertura(FormatFitxer::Text, comBytes(cals[iCal++])));
        else if (nom == kBin && iBin < bins.size())
            ordres.obertures.push_back(obertura(FormatFitxer::Binari, comBytes(bins[iBin++])));
    }
    // Plain arguments, after the named ones: files of any format the format readers know.
    for (const QString& fitxer : parser.positionalArguments())
        ordres.obertures.push_back(obertura(FormatFitxer::Instrument, comBytes(fitxer)));
    return lectura;
}

int respon(const Lectura& lectura)
{
    const QByteArray text = lectura.text.toLocal8Bit();
    if (lectura.fi == Fi::Error) {
        std::fprintf(stderr, "%s\n", text.constData());
        return 1;
    }
    std::fputs(text.constData(), stdout);
    std::fflush(stdout);
    return 0;
}

} // namespace liniaOrdres
