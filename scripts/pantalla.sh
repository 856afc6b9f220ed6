#!/usr/bin/env bash
# Runs the window tests (label xcb) once more on a real X server through Qt's xcb platform: a virtual
# display of its own (Xvfb, no TCP, its own authority file), first bare, then under a small window
# manager. Needs a built tree: $ZENTAVO_BUILD_DIR, else build in the checkout.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${ZENTAVO_BUILD_DIR:-$root/build}

bash "$root/scripts/deps.sh" pantalla

tmp=$(mktemp -d)
pids=()
atura() {
  for ((i = ${#pids[@]} - 1; i >= 0; i--)); do
    kill "${pids[i]}" 2>/dev/null || true
    wait "${pids[i]}" 2>/dev/null || true
  done
  rm -rf "$tmp"
}
trap atura EXIT

# The first display number nobody holds.
n=90
while [ -e "/tmp/.X$n-lock" ] || [ -e "/tmp/.X11-unix/X$n" ]; do n=$((n + 1)); done
export DISPLAY=":$n" XAUTHORITY="$tmp/Xauthority"
xauth -q -f "$XAUTHORITY" add "$DISPLAY" . "$(od -An -N16 -tx1 /dev/urandom | tr -d ' \n')"
Xvfb "$DISPLAY" -screen 0 1280x1024x24 -nolisten tcp -auth "$XAUTHORITY" >"$tmp/xvfb.log" 2>&1 &
pids+=($!)
for _ in $(seq 100); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done
xdpyinfo >/dev/null 2>&1 || { cat "$tmp/xvfb.log" >&2; echo "pantalla: Xvfb did not start" >&2; exit 1; }

status=0
echo "== window tests on $DISPLAY (xcb), no window manager"
(cd "$build" && ctest -C xcb -L xcb --output-on-failure) || status=1

matchbox-window-manager -use_titlebar no >"$tmp/wm.log" 2>&1 &
pids+=($!)
for _ in $(seq 100); do xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break; sleep 0.1; done
echo "== window tests on $DISPLAY (xcb), under matchbox-window-manager"
(cd "$build" && ctest -C xcb -L xcb --output-on-failure) || status=1

[ $status -eq 0 ] && echo "pantalla: window tests passed on a real display" || echo "pantalla: FAILED" >&2
exit $status
