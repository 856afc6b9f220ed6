#include "CarregaFormats.h"

#include "Formats.h"
#include "Magatzem.h"

#include <QFile>

#include <cmath>

namespace carregaFormats {

bool esFormatInstrument(const QString& cami)
{
    const formats::Format f = formats::detectaFitxer(QFile::encodeName(cami).toStdString());
    return f != formats::Format::Desconegut && f != formats::Format::TextPrograma &&
           f != formats::Format::BinariPrograma;
}

namespace {
QString numero(double v) { return QString::number(v, 'g', 10); }
} // namespace

Resultat carrega(const formats::Lectura& l, const QByteArray& cami, int slot, Magatzem& m,
                 const std::function<int(const QStringList&)>& tria)
{
    Resultat res;
    if (!l.correcta()) {
        res.missatge =
            QStringLiteral("No es pot llegir %1:\n%2").arg(QFile::decodeName(cami), QString::fromStdString(l.error));
        return res;
    }
    const auto& rs = l.fitxer->registres;
    formats::Registre r;
    if (rs.size() > 1) {
        QStringList noms;
        for (const formats::Registre& x : rs)
            noms << QString::fromStdString(x.nom);
        noms << QStringLiteral("tots sumats");
        const int i = tria ? tria(noms) : -1;
        if (i < 0 || i >= noms.size())
            return res;
        r = i == int(rs.size()) ? formats::suma(rs) : rs[std::size_t(i)];
    } else {
        r = rs.front();
    }
    const int k = formats::factorAgrupament(r.comptes.size(), std::size_t(kPunts));
    const std::vector<double> c = formats::agrupa(r.comptes, k);
    for (std::size_t i = 0; i < c.size(); ++i) {
        const double v = std::nearbyint(c[i]);
        if (!(v >= -2147483648.0 && v <= 2147483647.0)) {
            res.missatge = QStringLiteral("No es pot llegir %1:\nel canal %2 té %3 comptes, més del que hi cap.")
                               .arg(QFile::decodeName(cami))
                               .arg(i)
                               .arg(c[i], 0, 'g', 12);
            return res;
        }
    }
    for (std::size_t i = 0; i < c.size(); ++i) {
        m.canals(int(i), slot) = int32_t(i);
        m.comptes(int(i), slot) = int32_t(std::nearbyint(c[i]));
    }
    m.canalsVisibles = int16_t(c.size());
    m.puntsCarregats[std::size_t(slot)] = int16_t(c.size()); // the points beyond are no data (the fit reads this)
    res.punts = int(c.size());

    MetadadesEspectre& d = m.metadades[std::size_t(slot)];
    d = {};
    d.tempsViu = r.tempsViu;
    d.tempsReal = r.tempsReal;
    d.dataInici = r.dataInici;
    d.calibratEnergia = r.calibratEnergia;
    d.unitatsEnergia = r.unitatsEnergia;
    d.desviacions = r.desviacions;
    d.calibratFwhm = r.calibratFwhm;
    d.fwhmEnEnergia = r.fwhmEnEnergia;
    d.detector = r.detector;
    d.instrument = r.instrument;
    d.titol = r.titol;
    d.format = formats::nomFormat(l.fitxer->format);
    d.agrupament = k;
    d.canalsFitxer = int(r.comptes.size());

    // Short enough for the status panel; the format's name is in its tooltip.
    res.estat =
        k > 1 ? QStringLiteral(" %1 canals, agrupats per %2: %3 punts.").arg(r.comptes.size()).arg(k).arg(c.size())
              : QStringLiteral(" %1: %2 canals.").arg(QString::fromLatin1(d.format)).arg(r.comptes.size());
    res.detallEstat = QStringLiteral("%1, %2 canals").arg(QString::fromLatin1(d.format)).arg(r.comptes.size());
    if (k > 1)
        res.detallEstat += QStringLiteral(", agrupats de %1 en %1 (sumats): %2 punts").arg(k).arg(c.size());

    if (const auto cal = formats::calibratLinial(r, k, c.size())) {
        res.M = numero(cal->M);
        res.N = numero(cal->N);
        res.unitats = QString::fromStdString(r.unitatsEnergia.empty() ? std::string("keV") : r.unitatsEnergia);
        res.preguntaCalibrat = QStringLiteral("El fitxer porta un calibrat en energia. El vols aplicar?\n"
                                              "M = %1, N = %2 %3")
                                   .arg(res.M, res.N, res.unitats);
        if (k > 1)
            res.preguntaCalibrat += QStringLiteral(" (per als punts agrupats de %1 en %1)").arg(k);
        if (cal->corbat)
            res.preguntaCalibrat +=
                QStringLiteral("\nEl calibrat del fitxer és corbat: aquesta és la recta que més s'hi "
                               "acosta, i se n'aparta com a molt %1 %2.")
                    .arg(cal->desviacioMaxima, 0, 'f', 3)
                    .arg(res.unitats);
    }
    return res;
}

} // namespace carregaFormats
