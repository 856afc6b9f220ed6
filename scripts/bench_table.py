#!/usr/bin/env python3
"""One markdown table of benchmark medians, with rows worded as in the README.

Usage: bench_table.py [--process NAME=SECONDS ...] RESULT ...

Each RESULT is either a Google Benchmark JSON file (one bench_* binary run with repetitions and
aggregates only; the file is named after the binary) or a file ending in .rows holding one JSON object
per line for a timing made outside Google Benchmark:
    {"what": "...", "median_s": 0.0317, "baseline": "gnuplot", "baseline_s": 0.050}
(baseline and baseline_s may be left out), or for a memory figure median_mb and baseline_mb.
--process adds a row the same way, named NAME.

Every benchmark is worded through LABELS below: binary, a pattern of its name (groups may be used in
the texts), what it measures, and its baseline in the same binary with the baseline's own wording. A
benchmark that no entry covers still gets a row under its raw name, so a new one shows up and asks for
its entry. Rows come in the order of LABELS, then the others in the order they were run.
"""
import argparse
import json
import os
import re
import subprocess
import sys

TO_NS = {"ns": 1.0, "us": 1e3, "ms": 1e6, "s": 1e9}

# (binary, name pattern, what is measured, baseline name, how the baseline is worded).
# The baseline name and both texts may use the pattern's groups, as {r}.
LABELS = [
    ("bench_lectors", r"BM_llegeixFitxerBinari", "load a 2050-point binary file",
     "BM_baseline_LecturaPlanaBinari", "plain read of its bytes"),
    ("bench_lectors", r"BM_llegeixFitxerText", "load a 2050-point text file",
     "BM_baseline_LecturaPlanaText", "plain read of its bytes"),
    ("bench_lectors", r"BM_refusaTextEnorme(/iterations:1)?",
     "refuse a 4.5 GiB text file of zeros (sparse), peak memory +{memoria_MiB:.1f} MiB",
     "BM_baseline_LecturaPlanaEnorme/iterations:1", "plain read of its bytes"),
    ("bench_formats", r"BM_llegeixFormat/(?P<r>.+)", "read a real file through the format readers: {r}",
     "BM_baseline_LecturaPlanaFormat/{r}", "plain read of its bytes"),
    ("bench_formats", r"BM_terraParseXml/(?P<r>.+)", "floor of that reading: plain read + pugixml's parse in place: {r}",
     "BM_baseline_LecturaPlanaFormat/{r}", "plain read of its bytes"),
    ("bench_formats", r"BM_terraDoubles/(?P<r>.+)", "floor of that reading: plain read + its doubles written: {r}",
     "BM_baseline_LecturaPlanaFormat/{r}", "plain read of its bytes"),
    ("bench_motor", r"BM_redibuixaPunts", "engine: axes + 8 × 2050 channels, points",
     "BM_baseline_redibuix", "transforms only"),
    ("bench_motor", r"BM_redibuixaLinies", "engine: axes + 8 × 2050 channels, lines",
     "BM_baseline_redibuix", "transforms only"),
    ("bench_motor", r"BM_avaluaRegio", "engine: region of 200 channels (gross, fit, net, centroid, FWHM)",
     "BM_baseline_regio", "plain sums"),
    ("bench_motor", r"BM_informeRegio",
     "engine: Identificar report of that region (σN, σc, the fit, energies, candidates from the library)",
     "BM_avaluaRegio", "the region evaluation"),
    ("bench_ajust", r"BM_ajustUnPic", "engine: peak fit, one peak in a 20-channel region",
     "BM_classicaUnPic", "classic evaluation of the region"),
    ("bench_ajust", r"BM_ajustTriplet", "engine: peak fit, a triplet in a 60-channel region",
     "BM_classicaTriplet", "classic evaluation of the region"),
    ("bench_motor", r"BM_llegeixBiblioteca", "engine: reading the gamma-line library (once, at the first report)",
     None, None),
    ("bench_cerca", r"BM_analisi/0", "Identificar, Espectre: search + fits + table + nuclides, HPGe Eu-152 (2050 ch)",
     "BM_baseline_filtre", "one pass of an 11-channel filter"),
    ("bench_cerca", r"BM_analisi/1", "Identificar, Espectre: the same, HPGe room background",
     "BM_baseline_filtre", "one pass of an 11-channel filter"),
    ("bench_cerca", r"BM_analisi/2", "Identificar, Espectre: the same, HPGe kelp (K-40)",
     "BM_baseline_filtre", "one pass of an 11-channel filter"),
    ("bench_cerca", r"BM_analisi/3", "Identificar, Espectre: the same, CsI Ba-133 + Cs-137",
     "BM_baseline_filtre", "one pass of an 11-channel filter"),
    ("bench_cerca", r"BM_analisi/4", "Identificar, Espectre: the same, NaI, no calibration",
     "BM_baseline_filtre", "one pass of an 11-channel filter"),
    ("bench_area", r"BM_eixos/(?P<r>\d+)", "picture area {r}×: clear, axes, copy",
     "BM_baseline/{r}", "clear and copy once"),
    ("bench_area", r"BM_redibuix/(?P<r>\d+)/0/(?P<w>\d+)/0",
     "picture area {r}×: clear, axes, 8 × 2050 points, width {w}", "BM_baseline/{r}", "clear and copy once"),
    ("bench_area", r"BM_redibuix/(?P<r>\d+)/1/(?P<w>\d+)/0",
     "picture area {r}×: clear, axes, 8 × 2050 lines, width {w}", "BM_baseline/{r}", "clear and copy once"),
    ("bench_area", r"BM_redibuix/(?P<r>\d+)/1/(?P<w>\d+)/1",
     "picture area {r}×: clear, axes, 8 × 2050 lines, width {w}, dashed", "BM_baseline/{r}",
     "clear and copy once"),
    ("bench_area", r"BM_nomesLinies/(?P<r>\d+)/(?P<w>\d+)/0",
     "picture area {r}×: the 8 × 2050 line calls alone, width {w}", None, None),
    ("bench_area", r"BM_nomesLinies/(?P<r>\d+)/(?P<w>\d+)/1",
     "picture area {r}×: the 8 × 2050 line calls alone, width {w}, dashed", None, None),
    ("bench_visor", r"BM_redibuixaVisor_punts", "viewer: full redraw in the real plot, points", None, None),
    ("bench_visor", r"BM_redibuixaVisor_linies", "viewer: full redraw in the real plot, lines", None, None),
    ("bench_visor", r"BM_lecturaRatoli", "viewer: one mouse-move readout", None, None),
    ("bench_imatges", r"BM_marbreDirecte/(?P<r>\d+)",
     "marble picture at {r} %: made straight in Grayscale8, one thread",
     "BM_baseline_marbreAmpliat/{r}", "Qt's 2× enlargement smoothed down on its threads, converted"),
    ("bench_escala", r"BM_PantallaX11", "start-up: the screen read from the X server for the scale factor",
     "BM_ConnexioX11", "a bare X connection"),
    ("bench_escala", r"BM_PantallaQt/iterations:20", "start-up: the same through a short-lived QGuiApplication",
     "BM_PantallaX11", "the X server read"),
    ("bench_escala", r"BM_Tria", "start-up: the factor chosen for a screen size", None, None),
]


class Megabytes(float):
    """A memory figure among the times: printed in MB, divided like any number for the ratio."""


def human(ns):
    if ns is None:
        return ""
    if isinstance(ns, Megabytes):
        return "%.1f MB" % ns
    for unit, f in (("s", 1e9), ("ms", 1e6), ("µs", 1e3)):
        if ns >= f:
            return "%.3g %s" % (ns / f, unit)
    return "%.3g ns" % ns


def machine():
    """lscpu's model name, physical cores (cores per socket x sockets) and logical CPUs."""
    fields = {}
    try:
        out = subprocess.run(["lscpu"], capture_output=True, text=True, check=True).stdout
        for line in out.splitlines():
            key, _, value = line.partition(":")
            fields[key.strip()] = value.strip()
    except (OSError, subprocess.CalledProcessError):
        pass
    model = fields.get("Model name", "unknown")
    cpus = fields.get("CPU(s)", str(os.cpu_count() or "?"))
    try:
        cores = str(int(fields["Core(s) per socket"]) * int(fields["Socket(s)"]))
    except (KeyError, ValueError):
        cores = "?"
    return model, cores, cpus


def medians(path):
    """Benchmark name -> median real time in ns, in the order the binary ran them."""
    with open(path) as f:
        data = json.load(f)
    out = {}
    for b in data.get("benchmarks", []):
        if b.get("run_type") != "aggregate" or b.get("aggregate_name") != "median":
            continue
        name = b.get("run_name") or re.sub(r"_median$", "", b["name"])
        out[name] = b["real_time"] * TO_NS[b.get("time_unit", "ns")]
    return out


def counters(path):
    """Benchmark name -> its user counters at the median, in the order the binary ran them."""
    with open(path) as f:
        data = json.load(f)
    skip = {"name", "run_name", "run_type", "repetitions", "repetition_index", "threads", "aggregate_name",
            "aggregate_unit", "iterations", "real_time", "cpu_time", "time_unit", "family_index",
            "per_family_instance_index", "error_occurred", "error_message"}
    out = {}
    for b in data.get("benchmarks", []):
        if b.get("run_type") == "aggregate" and b.get("aggregate_name") == "median":
            name = b.get("run_name") or re.sub(r"_median$", "", b["name"])
            out[name] = {k: v for k, v in b.items() if k not in skip and isinstance(v, (int, float))}
    return out


class Counters(dict):
    """Counters for a row's wording; one the run did not report reads as "?"."""

    def __missing__(self, key):
        return Unknown()


class Unknown:
    def __format__(self, formato):
        return "?"


def label_for(binary, name, extra=None):
    """(order, what, baseline name, baseline wording) from LABELS, or None."""
    for order, (b, pattern, what, base, base_what) in enumerate(LABELS):
        m = re.fullmatch(pattern, name) if b == binary else None
        if m:
            g = m.groupdict()
            words = Counters(extra or {})
            words.update(g)
            return (order, what.format_map(words), base.format(**g) if base else None,
                    base_what.format(**g) if base_what else None)
    return None


def rows_from_benchmarks(path):
    binary = os.path.splitext(os.path.basename(path))[0]
    ms = medians(path)
    rows = []
    baselines = set()
    for name in ms:
        found = label_for(binary, name)
        if found:
            baselines.add(found[2])
    cs = counters(path)
    for seq, (name, ns) in enumerate(ms.items()):
        found = label_for(binary, name, cs.get(name))
        if found:
            order, what, base, base_what = found
            rows.append(((0, order, seq), what, ns, base_what, ms.get(base) if base else None))
        elif name not in baselines:
            rows.append(((1, 0, seq), "%s %s (no wording in bench_table.py yet)" % (binary, name), ns, None, None))
    return rows


def rows_from_file(path, rank):
    """Times come as median_s and baseline_s; memory as median_mb and baseline_mb."""
    rows = []
    with open(path) as f:
        for seq, line in enumerate(f):
            if line.strip():
                r = json.loads(line)
                if "median_mb" in r:
                    rows.append(((2, rank, seq), r["what"], Megabytes(r["median_mb"]), r.get("baseline"),
                                 Megabytes(r["baseline_mb"]) if "baseline_mb" in r else None))
                    continue
                base = r.get("baseline_s")
                rows.append(((2, rank, seq), r["what"], r["median_s"] * 1e9, r.get("baseline"),
                             base * 1e9 if base is not None else None))
    return rows


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--process", action="append", default=[], metavar="NAME=SECONDS")
    ap.add_argument("results", nargs="*")
    args = ap.parse_args()

    rows = []
    for rank, path in enumerate(sorted(args.results)):
        try:
            rows += rows_from_file(path, rank) if path.endswith(".rows") else rows_from_benchmarks(path)
        except (OSError, ValueError, KeyError) as e:
            rows.append(((3, rank, 0), "%s (unreadable: %s)" % (os.path.basename(path), e), None, None, None))
    for seq, item in enumerate(args.process):
        name, _, secs = item.partition("=")
        rows.append(((4, 0, seq), name, float(secs) * 1e9, None, None))
    rows.sort(key=lambda r: r[0])

    model, cores, cpus = machine()
    print("Machine: %s, %s cores, %s logical CPUs" % (model, cores, cpus))
    print()
    print("| what | median | baseline (same binary) | ratio |")
    print("|---|---:|---|---:|")
    for _, what, ns, base_what, bns in rows:
        base = "%s %s" % (base_what, human(bns)) if base_what and bns else ""
        ratio = "%.3g×" % (ns / bns) if ns and bns else ""
        print("| %s | %s | %s | %s |" % (what, human(ns), base, ratio))
    if not rows:
        print("| (no benchmark results) | | | |")
    return 0


if __name__ == "__main__":
    sys.exit(main())
