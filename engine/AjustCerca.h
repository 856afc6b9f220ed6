#pragma once

#include "CercaPics.h"

// The search's groups fitted with the peak fit (AjustPics.h): the group's region widened by a FWHM on
// each side for the background, its centroids and width as starting values, one width for all its
// peaks. A fit that does not converge, or moves a peak out of its region or by more than a FWHM, is
// not taken, nor one whose width leaves half to twice the search's or whose sigmas say it knows nothing
// (centroid sigma of a FWHM, area sigma beyond the area): the search's own estimates stay. Groups of more than the
// fit's four peaks keep them too.
class AjustCerca : public AjustGrup {
public:
    bool ajusta(std::span<const double> comptes, int primer, int darrer, std::span<PicTrobat> pics) const override;
};
