#!/usr/bin/env bash
# One benchmark report: builds Release into build-bench (or $ZENTAVO_BUILD_DIR), runs every bench_*
# binary with repetitions and prints one markdown table of medians beside their baselines, then times
# render_png (the viewer's plot of the same spectra into a PNG) against gnuplot as whole processes, and
# the program's start-up and peak memory beside a minimal Qt window (temps_inici, on its own Xvfb).
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${ZENTAVO_BUILD_DIR:-$root/build-bench}
runs=${ZENTAVO_BENCH_RUNS:-20}
start=$(date +%s)

bash "$root/scripts/deps.sh" bench

cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DZENTAVO_BENCH=ON -DZENTAVO_PROVA_INICI=ON -DZENTAVO_SANITIZE=OFF \
      -DZENTAVO_FUZZ=OFF >/dev/null
# Only the benchmarks, render_png and what the start-up benchmark launches, not the whole test suite.
mapfile -t targets < <(cmake --build "$build" --target help |
  sed -n 's/^\.\.\. \(bench_[A-Za-z0-9_]*\|render_png\|temps_inici\|finestra_minima\|zentavo\)$/\1/p' | sort -u)
if [ ${#targets[@]} -gt 0 ]; then
  cmake --build "$build" -j"$(nproc)" --target "${targets[@]}" >"$build/bench-build.log" 2>&1 ||
    { tail -40 "$build/bench-build.log" >&2; exit 1; }
fi

export QT_QPA_PLATFORM=offscreen
# Qt wants a runtime folder of this user alone; without one it warns on every start.
runtime= tmp=
trap 'rm -rf ${runtime:+"$runtime"} ${tmp:+"$tmp"}' EXIT
if [ -z "${XDG_RUNTIME_DIR:-}" ]; then
  runtime=$(mktemp -d "${TMPDIR:-/tmp}/zentavo-runtime.XXXXXX")
  export XDG_RUNTIME_DIR=$runtime
fi
results="$build/bench-results"
rm -rf "$results"
mkdir -p "$results"
status=0
shopt -s nullglob
for exe in "$build"/bench/bench_*; do
  [ -f "$exe" ] && [ -x "$exe" ] || continue
  name=$(basename "$exe")
  echo "running $name" >&2
  if ! "$exe" --benchmark_repetitions=10 --benchmark_report_aggregates_only=true --benchmark_format=json \
       >"$results/$name.json" 2>"$results/$name.err"; then
    echo "$name failed:" >&2
    cat "$results/$name.err" >&2
    status=1
  fi
done
shopt -u nullglob

# Whole process: render_png against gnuplot on the same spectra and image size.
render="$build/bench/render_png"
if [ -x "$render" ] && command -v gnuplot >/dev/null 2>&1; then
  tmp=$(mktemp -d)
  mapfile -t files < <(find "$root/samples" -maxdepth 1 -type f \( -name '*.cal' -o -name '*.bin' \) | sort | head -n 8)
  if [ ${#files[@]} -eq 0 ]; then
    files=("$root/fuzz/corpus/fuzz_text/real_nai.cal" "$root/fuzz/corpus/fuzz_binari/real_nai.bin"
           "$root/fuzz/corpus/fuzz_text/sintetic_2050.cal")
  fi
  "$render" "$tmp/render.png" "${files[@]}" >"$tmp/render.txt"
  # render_png prints the image size and full scale it used; gnuplot gets the same.
  read -r width height escala c0 span < "$tmp/render.txt"
  python3 - "$tmp" "${files[@]}" <<'PY'
import os, struct, sys
tmp, files = sys.argv[1], sys.argv[2:]
def binary(data):
    n = struct.unpack_from("<h", data, 266)[0] if len(data) >= 268 else 0
    pts = []
    for i in range(0, max(n, 0) + 1):
        o = 512 + 4 * i
        if o + 4 > len(data):
            break
        pts.append((i, struct.unpack_from("<i", data, o)[0]))
    return pts
def text(data):
    fields = [f.strip() for f in data.decode("latin-1").replace("\r", "").replace("\n", ",").split(",")][5:]
    pts = []
    for k in range(0, len(fields) - 2, 3):
        try:
            pts.append((round(float(fields[k])), round(float(fields[k + 1]))))
        except ValueError:
            break
    return pts
plot = []
for k, f in enumerate(files):
    data = open(f, "rb").read()
    pts = binary(data) if f.endswith(".bin") else text(data)
    out = os.path.join(tmp, "s%d.csv" % k)
    with open(out, "w") as o:
        o.writelines("%d,%d\n" % p for p in pts)
    plot.append(out)
with open(os.path.join(tmp, "plots.txt"), "w") as o:
    o.write(", ".join("'%s' using 1:2 with lines notitle" % p for p in plot))
PY
  cat >"$tmp/plot.gp" <<GP
set terminal pngcairo size $width,$height
set output '$tmp/gnuplot.png'
set datafile separator ','
set xrange [$c0:$((c0 + span))]
set yrange [0:$escala]
plot $(cat "$tmp/plots.txt")
GP
  gnuplot "$tmp/plot.gp"

  # The two in turn, one run of each after the other, so a machine that speeds up or slows down
  # meanwhile weighs on both alike; each run is the wall time from spawn to reaping, after three
  # warm-up runs of each.
  if ! medianes=$(python3 - "$runs" "$tmp/plot.gp" "$render" "$tmp/render.png" "${files[@]}" <<'PY'
import os, statistics, sys, time
runs = int(sys.argv[1])
commands = [["gnuplot", sys.argv[2]], sys.argv[3:]]
null = os.open(os.devnull, os.O_WRONLY)
quiet = [(os.POSIX_SPAWN_DUP2, null, 1), (os.POSIX_SPAWN_DUP2, null, 2)]
def run(argv):
    t0 = time.perf_counter_ns()
    pid = os.posix_spawnp(argv[0], argv, os.environ, file_actions=quiet)
    _, status = os.waitpid(pid, 0)
    t1 = time.perf_counter_ns()
    if os.waitstatus_to_exitcode(status) != 0:
        sys.exit("%s failed" % argv[0])
    return (t1 - t0) / 1e9
for argv in commands:
    for _ in range(3):
        run(argv)
times = [[], []]
for i in range(runs):
    for k in ((0, 1) if i % 2 == 0 else (1, 0)):
        times[k].append(run(commands[k]))
print(statistics.median(times[0]), statistics.median(times[1]))
PY
  ); then
    echo "whole-process comparison failed" >&2
    status=1
  else
    read -r g r <<<"$medianes"
    printf '{"what": "whole process: plot of %d spectra into a %d × %d PNG", "median_s": %s, "baseline": "gnuplot", "baseline_s": %s}\n' \
      "${#files[@]}" "$width" "$height" "$r" "$g" >"$results/proces.rows"
    echo "whole process: ${#files[@]} spectra, ${width}x${height} px, full scale $escala, $runs runs of each in turn" >&2
  fi
else
  echo "render_png or gnuplot missing: no whole-process comparison" >&2
fi

# Start-up: the program beside a minimal Qt window on a virtual display of the benchmark's own, then
# its peak memory with all eight slots loaded (the samples over again) and the viewer open.
inici="$build/bench/temps_inici"
if [ -x "$inici" ] && [ -x "$build/app/zentavo" ] && command -v Xvfb >/dev/null 2>&1; then
  echo "running temps_inici" >&2
  # The text reader takes seven at most, so the binary files go last.
  mapfile -t mostres < <(find "$root/samples" -maxdepth 1 -type f -name '*.cal' | sort
                         find "$root/samples" -maxdepth 1 -type f -name '*.bin' | sort)
  vuit=()
  while [ ${#mostres[@]} -gt 0 ] && [ ${#vuit[@]} -lt 8 ]; do vuit+=("${mostres[${#vuit[@]} % ${#mostres[@]}]}"); done
  mapfile -t vuit < <(printf '%s\n' "${vuit[@]}" | grep -v '\.bin$'; printf '%s\n' "${vuit[@]}" | grep '\.bin$')
  # Started from the samples folder, so the main window's file list is a short one.
  if ! (cd "$root/samples" && "$inici" --runs "${ZENTAVO_BENCH_STARTS:-15}" --pantalla "${ZENTAVO_BENCH_PANTALLA:-1920x1080}" "$build/app/zentavo" \
          "$build/bench/finestra_minima" "${vuit[@]}") >"$results/inici.rows" 2>"$results/inici.err"; then
    echo "temps_inici failed:" >&2
    cat "$results/inici.err" >&2
    rm -f "$results/inici.rows"
    status=1
  fi
else
  echo "temps_inici, the program or Xvfb missing: no start-up comparison" >&2
fi

shopt -s nullglob
# Every *.json (a bench_* binary) and *.rows (timings made here) of this run goes into the one table.
found=("$results"/*.json "$results"/*.rows)
python3 "$root/scripts/bench_table.py" "${found[@]}"
secs=$(($(date +%s) - start))
printf '\nbench.sh: the whole run took %d min %02d s\n' $((secs / 60)) $((secs % 60))
exit $status
