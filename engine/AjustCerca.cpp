#include "AjustCerca.h"

#include "AjustPics.h"

#include <algorithm>
#include <cmath>

bool AjustCerca::ajusta(std::span<const double> comptes, int primer, int darrer, std::span<PicTrobat> pics) const
{
    if (pics.empty() || pics.size() > std::size_t(kMaximPicsAjust) || comptes.empty())
        return false;
    double fwhm = 0;
    OpcionsAjust o;
    for (const PicTrobat& p : pics) {
        o.centroidesInicials.push_back(p.canal);
        fwhm = std::max(fwhm, p.fwhm);
    }
    o.sigmaInicial = fwhm / (2 * std::sqrt(2 * std::log(2.0)));
    o.ampladaComuna = true;
    o.grauFons = 1;
    const int marge = int(std::ceil(fwhm));
    const int a = std::max(0, primer - marge);
    const int b = std::min(int(comptes.size()) - 1, darrer + marge);
    const ResultatAjust r = ajustaPics(comptes, a, b, o);
    if (!r.convergit || r.pics.size() != pics.size())
        return false;
    // The fit's peaks by centroid, the search's too.
    for (std::size_t k = 0; k < pics.size(); ++k) {
        const PicAjustat& q = r.pics[k];
        if (!std::isfinite(q.centroide) || !std::isfinite(q.area) || !(q.sigmaArea > 0) || !(q.fwhm > 0) ||
            q.centroide < a || q.centroide > b || std::abs(q.centroide - pics[k].canal) > std::max(1.0, pics[k].fwhm) ||
            q.fwhm > 2 * pics[k].fwhm || q.fwhm < pics[k].fwhm / 2 || !(q.sigmaCentroide < pics[k].fwhm) ||
            !(q.sigmaArea < std::max(std::abs(q.area), 1.0)))
            return false;
    }
    for (std::size_t k = 0; k < pics.size(); ++k) {
        const PicAjustat& q = r.pics[k];
        pics[k].canal = q.centroide;
        pics[k].sigmaCanal = q.sigmaCentroide;
        pics[k].fwhm = q.fwhm;
        pics[k].area = q.area;
        pics[k].sigmaArea = q.sigmaArea;
    }
    return true;
}
