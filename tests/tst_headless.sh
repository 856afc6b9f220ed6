#!/usr/bin/env bash
# run.sh's private virtual display, started on the loopback and probed from outside: a display whose
# VNC port or lock file is taken is skipped, Xvnc on a taken port is reported and never taken for
# running, only loopback listens, an X client without the cookie is refused, and nothing is left
# behind. Exit 77 (skipped) when Xvnc or the X tools are not installed.
set -uo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
# Each tool and the Debian package that brings it; deps.sh's test profile installs all of them.
for tool in Xvnc:tigervnc-standalone-server vncpasswd:tigervnc-tools xauth:xauth xwininfo:x11-utils \
            mcookie:util-linux setpriv:util-linux; do
  if ! command -v "${tool%%:*}" >/dev/null 2>&1; then
    echo "SKIP: ${tool%%:*} is not installed (package ${tool#*:}; bash scripts/deps.sh test installs it)"
    exit 77
  fi
done
# shellcheck source=../scripts/headless.sh
. "$root/scripts/headless.sh"

tmp=$(mktemp -d)
decoy=
cleanup() {
  headless_stop
  [ -n "$decoy" ] && kill "$decoy" 2>/dev/null && wait "$decoy" 2>/dev/null
  rm -rf "$tmp"
}
trap cleanup EXIT

failed=0
expect() { # label, command...
  local label=$1
  shift
  if "$@"; then echo "PASS: $label"; else echo "FAIL: $label"; failed=1; fi
}
no() { ! "$@"; }
equal() { [ "$1" = "$2" ]; }
differ() { [ "$1" != "$2" ]; }
client() { DISPLAY=":$1" XAUTHORITY=$2 xwininfo -root >/dev/null 2>&1; }
gone() { [ ! -e "/tmp/.X11-unix/X$1" ] && [ ! -e "/tmp/.X$1-lock" ]; }

state="$tmp/state"
passwd="$tmp/vncpasswd"
echo "not-a-real-password" | vncpasswd -f >"$passwd"

# Display n keeps its lock and socket free while another Xvnc (display m) holds its port 5900 + n.
# The numbers sit well above run.sh's 20 so that a running program is not disturbed.
n=$(headless_free_display 70 99) || { echo "FAIL: no free display from :70 to :99"; exit 1; }
m=$(headless_free_display $((n + 1)) 99) || { echo "FAIL: no second free display"; exit 1; }
: >"$tmp/decoy.auth"
Xvnc ":$m" -auth "$tmp/decoy.auth" -localhost -nolisten tcp -rfbport $((5900 + n)) \
     -SecurityTypes None >"$tmp/decoy.log" 2>&1 &
decoy=$!
for _ in $(seq 100); do headless_port_taken $((5900 + n)) && break; sleep 0.1; done
expect "the decoy holds port $((5900 + n))" headless_port_taken $((5900 + n))

picked=$(headless_free_display "$n" 99)
expect "display :$n (port taken) is skipped" differ "$picked" "$n"
expect "display :$m (lock file taken) is skipped" differ "$picked" "$m"

# Started on the taken port anyway (as after a race), Xvnc's failure is reported with its log.
headless_start "$n" "$state" "$passwd" 2>"$tmp/start.err"
rc=$?
expect "Xvnc on a taken port is not taken for running" differ "$rc" 0
expect "the report quotes Xvnc's log" grep -q 'log' "$tmp/start.err"
expect "no Xvnc process is left from that try" equal "${headless_pid:-}" ""
expect "the cookie of that try is removed" no test -e "$state/Xauthority.$n"

headless_start "$picked" "$state" "$passwd" 2>"$tmp/start.err"
expect "Xvnc starts on :$picked and listens" equal $? 0
port=$((5900 + picked))
mapfile -t addrs < <(headless_listening "$headless_pid")
expect "Xvnc listens on TCP (${#addrs[@]} sockets)" differ "${#addrs[@]}" 0
expect "every TCP socket of Xvnc is on 127.0.0.1 or ::1" headless_loopback_only "${addrs[@]}"
printf -v hexport '%04X' "$port"
expect "one of them is the VNC port $port" grep -q ":$hexport\$" <(printf '%s\n' "${addrs[@]}")
expect "no X11 TCP port $((6000 + picked))" no headless_port_taken $((6000 + picked))
expect "the state folder is 0700" equal "$(stat -c %a "$state")" 700
expect "the cookie file is 0600" equal "$(stat -c %a "$headless_cookie")" 600
expect "the cookie holds one MIT-MAGIC-COOKIE-1" equal "$(xauth -f "$headless_cookie" list | grep -c MIT-MAGIC-COOKIE-1)" 1
expect "an X client with the cookie is let in" client "$picked" "$headless_cookie"
expect "an X client without a cookie is refused" no client "$picked" /dev/null
other="$tmp/other.auth"
: >"$other"
echo "add :$picked MIT-MAGIC-COOKIE-1 $(mcookie)" | xauth -q -f "$other" source -
expect "an X client with another cookie is refused" no client "$picked" "$other"
cookie=$headless_cookie
headless_stop
sleep 0.2
expect "stopped: no socket or lock file of :$picked left" gone "$picked"
expect "stopped: the cookie is removed" no test -e "$cookie"
expect "stopped: port $port is free again" no headless_port_taken "$port"

# The whole of run.sh --check, from the same first display: it must skip :n and :m as well.
out=$(XDG_RUNTIME_DIR="$tmp/runtime" ZENTAVO_FIRST_DISPLAY=$n bash "$root/scripts/run.sh" --check 2>&1)
rc=$?
echo "$out" | sed 's/^/    /'
expect "run.sh --check passes" equal "$rc" 0
shown=$(echo "$out" | sed -n 's/^Virtual display :\([0-9]*\),.*/\1/p')
expect "run.sh --check skipped :$n and :$m" eval '[ -n "$shown" ] && [ "$shown" != "$n" ] && [ "$shown" != "$m" ]'

if [ $failed -ne 0 ]; then echo "tst_headless: FAILED"; exit 1; fi
echo "tst_headless: all checks passed"
