// The peak fit of regions of a spectrum given as a "channel,counts" CSV, one line of figures per region,
// for the independent check in ajust_scipy.py:
//   ajust_regions file.csv first:last ...
// prints per region: first last fit-first fit-last converged N sigmaN centroid sigma FWHM sigma b0 b1 mid half
#include "AjustPics.h"

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

int main(int argc, char** argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: ajust_regions file.csv first:last ...\n");
        return 2;
    }
    std::ifstream f(argv[1]);
    std::string linia;
    std::vector<double> y;
    std::getline(f, linia); // header
    while (std::getline(f, linia)) {
        const std::size_t coma = linia.find(',');
        if (coma != std::string::npos)
            y.push_back(std::stod(linia.substr(coma + 1)));
    }
    if (y.empty()) {
        std::fprintf(stderr, "ajust_regions: no counts in %s\n", argv[1]);
        return 1;
    }
    for (int k = 2; k < argc; ++k) {
        int primer = 0, darrer = 0;
        if (std::sscanf(argv[k], "%d:%d", &primer, &darrer) != 2)
            return 2;
        OpcionsAjust o;
        o.nombrePics = 1;
        const ResultatAjust r = ajustaPics(std::span<const double>(y), primer, darrer, o);
        if (!r.convergit || r.pics.size() != 1) {
            std::printf("%d %d %d %d 0\n", primer, darrer, r.primerCanal, r.darrerCanal);
            continue;
        }
        const PicAjustat& p = r.pics[0];
        std::printf("%d %d %d %d 1 %.10g %.10g %.10g %.10g %.10g %.10g %.10g %.10g %.10g %.10g\n", primer, darrer,
                    r.primerCanal, r.darrerCanal, p.area, p.sigmaArea, p.centroide, p.sigmaCentroide, p.fwhm,
                    p.sigmaFwhm, r.parametres.b[0], r.parametres.b[1], r.parametres.mig, r.parametres.mitjaAmplada);
    }
    return 0;
}
