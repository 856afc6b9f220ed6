#!/usr/bin/env bash
# Bounded libFuzzer run of the input code: both readers, the field reader, the number helpers, the
# efficiency fit with the activity and detection limits, one target per format of the format
# readers, the whole-spectrum analysis and the peak fit, side by side, about a minute each. Fails on any crash,
# leak, timeout or sanitizer report.
# Every input that found a fault is copied into fuzz/corpus/regressions/, which tst_regressions replays.
# Build folder: $ZENTAVO_BUILD_DIR, else build-fuzz; time per target: $ZENTAVO_FUZZ_TIME (seconds).
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${ZENTAVO_BUILD_DIR:-$root/build-fuzz}
secs=${ZENTAVO_FUZZ_TIME:-60}
targets=(fuzz_binari fuzz_text fuzz_camps fuzz_valor fuzz_activitat
         fuzz_format_spe fuzz_format_chn fuzz_format_spc fuzz_format_iec fuzz_format_cnf fuzz_format_n42
         fuzz_format_csv fuzz_format_textprograma fuzz_format_binariprograma fuzz_cerca fuzz_ajust)

bash "$root/scripts/deps.sh" fuzz

# -O1: the peak fit and search run Eigen, which at -O0 is slow enough to make a 10 s timeout likely.
cmake -S "$root" -B "$build" -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG="-g -O1" \
      -DZENTAVO_FUZZ=ON -DZENTAVO_BENCH=OFF -DZENTAVO_SANITIZE=OFF >/dev/null
cmake --build "$build" -j"$(nproc)" --target "${targets[@]}"

# Longest inputs worth trying: a binary file just past point 2050, a text file of 2051 records; the
# whole-spectrum analysis up to 1024 channels (a search with its fits is slow under the sanitizers;
# the tests run it on 2050 channels under them).
declare -A maxlen=([fuzz_binari]=9216 [fuzz_text]=24576 [fuzz_camps]=4096 [fuzz_valor]=256 [fuzz_activitat]=4096 [fuzz_cerca]=2049 [fuzz_ajust]=4200)
# The format readers: the real files of tests/data/originals are their seeds too, so up to their length.
for t in "${targets[@]}"; do
  case "$t" in fuzz_format_*) maxlen[$t]=262144 ;; esac
done

export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
export ASAN_OPTIONS=detect_leaks=1:halt_on_error=1
regressions="$root/fuzz/corpus/regressions"
mkdir -p "$regressions"

pids=()
for t in "${targets[@]}"; do
  work="$build/corpus/$t"          # grows between runs; the checked-in seeds stay as they are
  art="$build/artifacts/$t"
  rm -rf "$art"
  mkdir -p "$work" "$art"
  extra=()
  case "$t" in
    fuzz_binari|fuzz_text) extra=("$regressions" "$root/samples") ;;
    fuzz_format_*) extra=("$root/tests/data/originals" "$root/tests/data" "$root/samples") ;;
  esac
  "$build/fuzz/$t" "$work" "$root/fuzz/corpus/$t" "${extra[@]}" \
      -max_total_time="$secs" -rss_limit_mb=2048 -timeout=10 -max_len="${maxlen[$t]}" \
      -print_final_stats=1 -artifact_prefix="$art/" >"$build/$t.log" 2>&1 &
  pids+=($!)
done

status=0
printf '%-28s %-8s %14s %12s\n' target result executions corpus
for k in "${!targets[@]}"; do
  t=${targets[$k]}
  rc=0
  wait "${pids[$k]}" || rc=$?
  log="$build/$t.log"
  execs=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$log" | grep -o '[0-9]*$' || true)
  # Corpus after the run: the seeds, the regressions and what the fuzzer added, as libFuzzer counts it.
  files=$(grep -o 'DONE .*corp: *[0-9]*' "$log" | grep -o '[0-9]*$' || true)
  shopt -s nullglob
  found=("$build/artifacts/$t"/*)
  shopt -u nullglob
  result=ok
  if [ "$rc" -ne 0 ] || [ ${#found[@]} -gt 0 ] || grep -qE 'ERROR: (Address|Leak|Undefined)Sanitizer|runtime error:' "$log"; then
    result=FAULT
    status=1
    for f in "${found[@]}"; do
      keep="$regressions/$t-$(basename "$f")"
      cp "$f" "$keep"
      echo "  kept reproducer $keep" >&2
    done
    echo "---- $t (exit $rc), end of $log:" >&2
    tail -60 "$log" >&2
  fi
  printf '%-28s %-8s %14s %12s\n' "$t" "$result" "${execs:-?}" "${files:-?}"
done

if [ $status -ne 0 ]; then
  echo "fuzz: FAILED (reproducers are in fuzz/corpus/regressions/)" >&2
  exit 1
fi
echo "fuzz: no crash, leak, timeout or sanitizer report in ${secs}s per target"
