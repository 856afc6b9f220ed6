#!/usr/bin/env bash
# Builds every test with AddressSanitizer and UndefinedBehaviorSanitizer (strict table indices) and
# runs the whole CTest suite offscreen. Any sanitizer report fails the run.
# Build folder: $ZENTAVO_BUILD_DIR, else build-asan in the checkout.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${ZENTAVO_BUILD_DIR:-$root/build-asan}
jobs=$(nproc)

bash "$root/scripts/deps.sh" test sanitize

# -O1 keeps the stacks readable and the suite quick enough under the sanitizers.
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG="-g -O1" \
      -DZENTAVO_SANITIZE=ON -DZENTAVO_BENCH=OFF -DZENTAVO_FUZZ=OFF >/dev/null
cmake --build "$build" -j"$jobs"

# Reports go to files of their own as well as failing the test, so nothing slips through a test
# that swallows its stderr.
logs="$build/sanitizer-logs"
rm -rf "$logs"
mkdir -p "$logs"

export QT_QPA_PLATFORM=offscreen
# Leak checking stays on; what Qt, fontconfig and the graphics stack keep for the process lifetime
# is suppressed by name in lsan.supp, never our own code.
export ASAN_OPTIONS="detect_leaks=1:halt_on_error=1:abort_on_error=1:log_path=$logs/asan:log_exe_name=1"
export LSAN_OPTIONS="suppressions=$root/scripts/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1:log_path=$logs/ubsan:log_exe_name=1"
if [ "${ZENTAVO_NO_LEAKS:-0}" = 1 ]; then
  export ASAN_OPTIONS="${ASAN_OPTIONS/detect_leaks=1/detect_leaks=0}"
fi

status=0
(cd "$build" && ctest --output-on-failure -j"$jobs") || status=$?

shopt -s nullglob
reports=("$logs"/*)
if [ ${#reports[@]} -gt 0 ]; then
  echo "Sanitizer reports:" >&2
  for f in "${reports[@]}"; do
    echo "==== $f" >&2
    cat "$f" >&2
  done
  status=1
fi

if [ $status -ne 0 ]; then
  echo "sanitize: FAILED" >&2
  exit 1
fi
echo "sanitize: all tests passed under ASan+UBSan, no reports"
