#!/usr/bin/env bash
# Installs what is missing, builds and starts Zentavo.
# Usage: run.sh [--password] [--check | --display]
#   --password  for a viewer that asks for a typed password: type one of your own at the terminal
#               (TigerVNC's vncpasswd keeps only its scrambled form, in the private password file)
#   --check     start the virtual display a run without a display would use, check that only this
#               user can reach it, and stop it again; builds nothing and starts no program
#   --display   start that virtual display alone, print how to reach it, and keep it until Ctrl+C
#               (for X programs of your own); builds nothing and starts no program
# With DISPLAY set the program opens there (X11 or XWayland); with only WAYLAND_DISPLAY, on Qt's
# Wayland platform. With neither, it runs on a private virtual X display served over VNC on
# 127.0.0.1 only; the display, its cookie and its log go away when the program ends, and the
# display also when this script is killed.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
# shellcheck source=headless.sh
. "$root/scripts/headless.sh"

password=0
check=0
alone=0
for a in "$@"; do
  case "$a" in
    --password) password=1 ;;
    --check) check=1 ;;
    --display) alone=1 ;;
    -h | --help) sed -n '2,13s/^# \{0,1\}//p' "${BASH_SOURCE[0]}"; exit 0 ;;
    *) echo "run.sh: unknown option '$a' (--password, --check, --display, --help)" >&2; exit 2 ;;
  esac
done
[ $((check + alone)) -le 1 ] || { echo "run.sh: --check and --display exclude each other." >&2; exit 2; }

# The password file and each run's folder (cookie, Xvnc's log) live in a folder only this user can open.
state="${XDG_RUNTIME_DIR:-$HOME/.cache}/zentavo"
passwd="$state/vncpasswd"
program=
cleanup() {
  # The program first, then its display.
  if [ -n "$program" ]; then
    kill "$program" 2>/dev/null || true
    wait "$program" 2>/dev/null || true
  fi
  headless_stop
  return 0
}
trap cleanup EXIT
trap 'exit 129' HUP
trap 'exit 130' INT
trap 'exit 143' TERM

headless_display() { # picks a free display and starts Xvnc on it, or says why not and exits
  local first=${ZENTAVO_FIRST_DISPLAY:-20}
  local last=$((first + 40))
  (umask 077 && mkdir -p "$state") && chmod 700 "$state"
  if [ "$password" = 1 ]; then
    [ -t 0 ] || { echo "run.sh: --password needs a terminal to type the password at." >&2; exit 1; }
    echo "Type a VNC password of your own (vncpasswd stores only its scrambled form, in $passwd)."
    rm -f "$passwd"
    (umask 077 && vncpasswd "$passwd") || { echo "run.sh: no password set." >&2; exit 1; }
  elif [ ! -s "$passwd" ]; then
    # A random password nobody sees; the viewer reads it from the file.
    (umask 077 && head -c 24 /dev/urandom | base64 | tr -dc 'A-Za-z0-9' | head -c 8 | vncpasswd -f >"$passwd")
  fi
  chmod 600 "$passwd"
  headless_open "$first" "$last" "$state" "$passwd" || { echo "run.sh: the virtual display did not start." >&2; exit 1; }
  disp=$headless_display
  port=$((5900 + disp))
}

if [ "$check" = 1 ]; then
  DISPLAY= WAYLAND_DISPLAY= bash "$root/scripts/deps.sh" run test
  headless_display
  echo "Virtual display :$disp, Xvnc process $headless_pid, VNC port $port."
  failed=0
  expect() { # label, command...: one line of the report
    local label=$1
    shift
    if "$@"; then echo "  ok      $label"; else echo "  FAILED  $label"; failed=1; fi
  }
  no() { ! "$@"; }
  modes() {
    [ "$(stat -c %a "$state")" = 700 ] && [ "$(stat -c %a "$run_dir")" = 700 ] &&
      [ "$(stat -c %a "$headless_cookie")" = 600 ] && [ "$(stat -c %a "$passwd")" = 600 ]
  }
  gone() {
    [ ! -e "/tmp/.X11-unix/X$disp" ] && [ ! -e "/tmp/.X$disp-lock" ] && [ ! -e "$run_dir" ] &&
      ! headless_unix_listening "/tmp/.X11-unix/X$disp"
  }
  run_dir=$headless_dir
  mapfile -t addrs < <(headless_listening "$headless_pid")
  expect "Xvnc listens on TCP on 127.0.0.1 / ::1 only (${#addrs[@]} sockets)" headless_loopback_only "${addrs[@]}"
  expect "no X11 TCP port $((6000 + disp))" no headless_port_taken $((6000 + disp))
  expect "Xvnc itself holds the display's socket file and abstract socket" headless_owns_display "$headless_pid" "$disp"
  expect "state and run folders 0700, cookie and password file 0600" modes
  expect "an X client with this run's cookie is let in" headless_client "$disp" "$headless_cookie"
  expect "an X client without the cookie is refused" no headless_client "$disp" /dev/null
  cleanup
  expect "stopped: no X socket, lock file, cookie or log left" gone
  exit $failed
fi

if [ "$alone" = 1 ]; then
  DISPLAY= WAYLAND_DISPLAY= bash "$root/scripts/deps.sh" run
  headless_display
  cat <<MSG
Virtual display :$disp, Xvnc process $headless_pid, VNC port $port.
X programs of your own:  DISPLAY=:$disp XAUTHORITY=$headless_cookie program
A viewer:                vncviewer -passwd $passwd localhost:$port
Press Ctrl+C here to stop the display.
MSG
  # Until Xvnc ends or a signal ends this script (its traps stop Xvnc and remove the run folder).
  wait "$headless_pid" || true
  exit 0
fi

bash "$root/scripts/deps.sh" run
build=${ZENTAVO_BUILD_DIR:-$root/build}
mkdir -p "$build"
log="$build/run-build.log"
echo "Building Zentavo in $build (compiler output in $log)"
if ! { cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE="${CMAKE_BUILD_TYPE:-RelWithDebInfo}" &&
       cmake --build "$build" -j"$(nproc)" --target zentavo; } >"$log" 2>&1; then
  tail -n 40 "$log" >&2
  echo "run.sh: the build failed (end of $log above)." >&2
  exit 1
fi
exe="$build/app/zentavo"

# A Wayland display name is a socket in the runtime folder (or a full path); when it is not there,
# the headless display takes over instead of Qt aborting.
if [ -z "${DISPLAY:-}" ] && [ -n "${WAYLAND_DISPLAY:-}" ]; then
  case "$WAYLAND_DISPLAY" in /*) socket=$WAYLAND_DISPLAY ;; *) socket=${XDG_RUNTIME_DIR:+$XDG_RUNTIME_DIR/}$WAYLAND_DISPLAY ;; esac
  if [ ! -S "$socket" ]; then
    echo "run.sh: no Wayland display at $socket; starting on a private virtual display instead."
    unset WAYLAND_DISPLAY
    bash "$root/scripts/deps.sh" run
  fi
fi

# Without XDG_RUNTIME_DIR the program itself sees that Qt makes no runtime folder, so none is made here.
if [ -n "${DISPLAY:-}" ]; then
  "$exe"
  exit
fi
if [ -n "${WAYLAND_DISPLAY:-}" ]; then
  QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-wayland} "$exe"
  exit
fi

headless_display
if [ "$password" = 1 ]; then
  how="vncviewer localhost:$port                 (type your password)"
else
  how="vncviewer -passwd $passwd localhost:$port"
fi
cat <<MSG
Zentavo is running on a private virtual display (:$disp), served over VNC on this machine only
(127.0.0.1:$port); X clients need this run's cookie, which only you can read.
Connect a viewer:
  on this machine:   $how
  from another one:  ssh -L $port:localhost:$port $(id -un)@$(hostname)
                     then, there: vncviewer localhost:$port with your password (run.sh --password),
                     or with -passwd and a copy of $passwd
Close the program (or press Ctrl+C here) to stop the virtual display.
MSG
# Waited for rather than run in the foreground, so that a signal to this script is handled at once
# (ending the program and then the display) instead of once the program has ended.
DISPLAY=":$disp" XAUTHORITY="$headless_cookie" QT_QPA_PLATFORM=xcb "$exe" &
program=$!
status=0
wait "$program" || status=$?
program=
exit $status
