#!/usr/bin/env bash
# Installs the Debian packages a script of this checkout needs and does not find.
# Usage: deps.sh PROFILE...   with PROFILE one of
#   build     compiler, CMake, Qt 6, the fonts the windows use and Eigen (the peak fit's solver, the efficiency fit)
#   run       build, plus what run.sh needs for the display it finds: the VNC server and xauth when
#             there is no display, Qt's Wayland platform when there is only a Wayland one
#   test      build, plus what CTest uses beyond it (Xvnc, vncpasswd, xauth and xwininfo for the headless test;
#             SciPy for the peak fit's independent check)
#   sanitize  build (g++ brings its AddressSanitizer and UBSan runtimes)
#   fuzz      build, plus clang and the libFuzzer runtime of Debian's clang
#   bench     build, plus Google Benchmark, gnuplot, python3 for the table and the whole-process timing, and Xvfb for the
#             start-up benchmark
#   pantalla  build, plus the virtual X server and the small window manager of pantalla.sh
#   all       every one of them
# Installs as root, with sudo when not root; with neither it prints the apt-get line an administrator
# must run and exits with status 1.
set -euo pipefail
[ $# -gt 0 ] || set -- build

build=(cmake g++ make qt6-base-dev qt6-base-dev-tools libgl-dev libxkbcommon-dev
       pkgconf libxcb1-dev libxcb-randr0-dev libfontconfig-dev
       fonts-liberation fonts-dejavu-core fonts-blankenburg libpugixml-dev libeigen3-dev)
headless=(tigervnc-standalone-server tigervnc-tools xauth)
wayland=(qt6-wayland)
test=(tigervnc-standalone-server tigervnc-tools xauth x11-utils desktop-file-utils appstream xvfb shared-mime-info xdg-utils libfile-mimeinfo-perl
      dbus-daemon at-spi2-core python3-pyatspi python3-scipy)
sanitize=()
# libclang-rt-dev comes from the same source as Debian's clang and follows its release, so the
# runtime always matches the compiler.
fuzz=(clang libclang-rt-dev)
bench=(libbenchmark-dev gnuplot-nox python3 xvfb)
pantalla=(xvfb xauth x11-utils matchbox-window-manager)

declare -A why=()
add() { # profile name, packages...
  local profile=$1 p
  shift
  for p in "$@"; do why[$p]=${why[$p]:-$profile}; done
}
for profile in "$@"; do
  case "$profile" in
    build) ;;
    run)
      if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then add "run (no display)" "${headless[@]}"
      elif [ -z "${DISPLAY:-}" ]; then add "run (Wayland)" "${wayland[@]}"; fi ;;
    test) add test "${test[@]}" ;;
    sanitize) add sanitize "${sanitize[@]}" ;;
    fuzz) add fuzz "${fuzz[@]}" ;;
    bench) add bench "${bench[@]}" ;;
    pantalla) add pantalla "${pantalla[@]}" ;;
    all) add all "${headless[@]}" "${wayland[@]}" "${test[@]}" "${sanitize[@]}" "${fuzz[@]}" "${bench[@]}" "${pantalla[@]}" ;;
    *) echo "deps.sh: unknown profile '$profile' (build, run, test, sanitize, fuzz, bench, pantalla, all)" >&2; exit 2 ;;
  esac
done
add build "${build[@]}"

missing=()
for p in "${!why[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0
mapfile -t missing < <(printf '%s\n' "${missing[@]}" | sort)

line="apt-get install --no-install-recommends ${missing[*]}"
if [ "$(id -u)" -eq 0 ]; then
  as_root=()
elif command -v sudo >/dev/null 2>&1; then
  as_root=(sudo)
else
  echo "deps.sh: these Debian packages are missing and this user can install none (not root, no sudo)." >&2
  echo "Ask an administrator to run, as root:" >&2
  echo "  $line" >&2
  exit 1
fi

for_line=$(for p in "${missing[@]}"; do printf '%s\n' "${why[$p]}"; done | sort -u | paste -sd, - | sed 's/,/, /g')
echo "deps.sh: installing for $for_line: ${missing[*]}"
log=$(mktemp)
trap 'rm -f "$log"' EXIT
apt() { "${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get "$@" >>"$log" 2>&1; }
# The package lists may be missing or stale on a fresh machine: refresh them once if the first try fails.
if ! apt install -y -q --no-install-recommends "${missing[@]}"; then
  if ! { apt update -q && apt install -y -q --no-install-recommends "${missing[@]}"; }; then
    tail -20 "$log" >&2
    echo "deps.sh: the install failed (output above). As root, this installs the packages:" >&2
    echo "  $line" >&2
    exit 1
  fi
fi
