#!/usr/bin/env python3
"""The program's peak fit against one written here separately with SciPy, on peaks of the five real
spectra of tests/data (the lines SOURCES.md names).

Both fit the same model to the same channels: a Gaussian integrated over each channel over a straight
background, by maximum likelihood for Poisson counts. This one starts from its own guesses and
minimises the negative log-likelihood with SciPy's general minimisers (no Levenberg-Marquardt, no
deviance residuals), so a fault in the program's model, derivatives, parameter limits or stopping
rule shows as a disagreement. Passes when, for every peak, the areas agree within 0.5 sigma and the
centroids within 0.2 sigma (sigma the program's), and the program's sigmas are within 25 % of the
ones this script takes from the curvature of the likelihood.

usage: ajust_scipy.py path/to/ajust_regions path/to/tests/data
"""
import os
import subprocess
import sys

try:
    import numpy as np
    from scipy.optimize import minimize
    from scipy.special import ndtr
except ImportError:  # the test profile installs python3-scipy; without it the check cannot run
    print("ajust_scipy: SciPy is not installed (python3-scipy); skipped")
    sys.exit(77)

# Regions (first:last channel) around the lines SOURCES.md names, one peak each.
REGIONS = {
    "hpge_eu152.csv": ["67:77", "150:160", "218:228", "266:274", "286:296", "515:527", "576:588",
                       "642:654", "726:738", "743:755", "944:958"],
    "hpge_background.csv": ["147:157", "223:233", "381:391", "399:409", "605:617", "749:761",
                            "982:994", "1189:1203", "1770:1786"],
    "hpge_kelp_k40.csv": ["958:972", "150:164", "226:236", "398:408", "1158:1172"],
    "csi_d3s_ba133_cs137.csv": ["285:321"],
    "nai_digibase.csv": ["62:80", "98:116", "176:194", "200:220"],
}


def read_csv(path):
    counts = []
    with open(path) as f:
        next(f)
        for line in f:
            parts = line.strip().split(",")
            if len(parts) >= 2:
                counts.append(float(parts[1]))
    return np.array(counts)


def model(p, x, mid):
    b0, b1, area, mu, sigma = p
    gauss = ndtr((x + 0.5 - mu) / sigma) - ndtr((x - 0.5 - mu) / sigma)
    return b0 + b1 * (x - mid) + area * gauss


def nll(p, x, y, mid):
    if p[4] <= 0.02 or p[2] < 0:
        return 1e300
    f = model(p, x, mid)
    if np.any(f <= 0):
        return 1e300
    return float(np.sum(f - y * np.log(f)))


def fit(x, y):
    mid = 0.5 * (x[0] + x[-1])
    # Own start values: background from the three lowest channels at each end, the peak at the
    # highest channel, its width from the counts above the background.
    left, right = np.mean(y[:3]), np.mean(y[-3:])
    b1 = (right - left) / max(x[-1] - x[0] - 2, 1)
    b0 = 0.5 * (left + right)
    net = np.clip(y - (b0 + b1 * (x - mid)), 0, None)
    area = max(net.sum(), 1.0)
    mu = float(x[np.argmax(net)])
    sigma = max(np.sqrt(np.sum(net * (x - mu) ** 2) / area), 0.5)
    best = None
    for s0 in (sigma, 0.5 * sigma, 2 * sigma):
        p0 = np.array([b0, b1, area, mu, s0])
        r = minimize(nll, p0, args=(x, y, mid), method="Nelder-Mead",
                     options={"xatol": 1e-10, "fatol": 1e-12, "maxiter": 40000, "maxfev": 40000})
        r = minimize(nll, r.x, args=(x, y, mid), method="Powell",
                     options={"xtol": 1e-12, "ftol": 1e-14, "maxiter": 40000})
        if best is None or r.fun < best.fun:
            best = r
    return best.x, mid


def sigmas(p, x, y, mid):
    """The square roots of the diagonal of the inverse Hessian of the negative log-likelihood, the
    Hessian formed by central differences."""
    n = len(p)
    h = np.array([1e-4 * max(abs(v), 1e-2) for v in p])
    H = np.zeros((n, n))
    for i in range(n):
        for j in range(n):
            def f(di, dj):
                q = p.copy()
                q[i] += di
                q[j] += dj
                return nll(q, x, y, mid)
            H[i, j] = (f(h[i], h[j]) - f(h[i], -h[j]) - f(-h[i], h[j]) + f(-h[i], -h[j])) / (4 * h[i] * h[j])
    return np.sqrt(np.diag(np.linalg.inv(H)))


def main():
    if len(sys.argv) != 3:
        print(__doc__)
        return 2
    program, data = sys.argv[1], sys.argv[2]
    failures = 0
    peaks = 0
    for name, regions in REGIONS.items():
        y_all = read_csv(os.path.join(data, name))
        out = subprocess.run([program, os.path.join(data, name)] + regions, capture_output=True, text=True,
                             check=True).stdout.split("\n")
        for line in out:
            if not line.strip():
                continue
            v = line.split()
            first, last, fit_first, fit_last, ok = map(int, v[:5])
            if not ok:
                print(f"FAIL {name} {first}:{last}: the program's fit did not converge")
                failures += 1
                continue
            area, s_area, mu, s_mu, fwhm, s_fwhm = map(float, v[5:11])
            x = np.arange(fit_first, fit_last + 1, dtype=float)
            y = y_all[fit_first:fit_last + 1]
            p, mid = fit(x, y)
            s = sigmas(p, x, y, mid)
            d_area = abs(p[2] - area) / s_area
            d_mu = abs(p[3] - mu) / s_mu
            fwhm_ref = 2.354820045 * p[4]
            ratio_area, ratio_mu = s_area / s[2], s_mu / s[3]
            good = d_area <= 0.5 and d_mu <= 0.2 and 0.75 <= ratio_area <= 1.25 and 0.75 <= ratio_mu <= 1.25
            peaks += 1
            print(f"{'ok  ' if good else 'FAIL'} {name} {first}:{last}: N {area:.1f} vs {p[2]:.1f} "
                  f"({d_area:.3f} sigma), centroid {mu:.4f} vs {p[3]:.4f} ({d_mu:.3f} sigma), "
                  f"FWHM {fwhm:.3f} vs {fwhm_ref:.3f}, sigma ratios {ratio_area:.3f} {ratio_mu:.3f}")
            failures += not good
    print(f"ajust_scipy: {peaks} peaks, {failures} disagreements")
    return 1 if failures or peaks < 15 else 0


if __name__ == "__main__":
    sys.exit(main())
