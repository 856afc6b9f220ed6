#!/usr/bin/env bash
# run.sh's private virtual display, started on the loopback and probed from outside: a display whose
# VNC port, lock file or abstract X socket is taken is skipped, while a lock or socket left by a
# server that is gone is not; a display another server takes between the check and the start is given
# up for the next number without touching that server; two run.sh started at once end on two
# displays; only loopback listens, an X client without the cookie is refused (and a display that
# lets one in is recognised), nothing is left behind, and Xvnc ends when run.sh is killed outright.
# Exit 77 (skipped) when Xvnc or the X tools are not installed.
set -uo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
# Each tool and the Debian package that brings it; deps.sh's test profile installs all of them.
for tool in Xvnc:tigervnc-standalone-server vncpasswd:tigervnc-tools xauth:xauth xwininfo:x11-utils \
            mcookie:util-linux setpriv:util-linux flock:util-linux Xvfb:xvfb; do
  if ! command -v "${tool%%:*}" >/dev/null 2>&1; then
    echo "SKIP: ${tool%%:*} is not installed (package ${tool#*:}; bash scripts/deps.sh test installs it)"
    exit 77
  fi
done
# shellcheck source=../scripts/headless.sh
. "$root/scripts/headless.sh"

# One run of this test at a time on the machine (other checkouts run it too): the servers it starts
# on purpose would otherwise take each other's numbers.
serial=/tmp/zentavo-tst_headless.lock
[ -e "$serial" ] || (umask 022 && : >>"$serial") 2>/dev/null
exec 9<"$serial" || { echo "FAIL: cannot open $serial"; exit 1; }
flock -w 120 9 || { echo "FAIL: another run of this test held $serial for 120 s"; exit 1; }

tmp=$(mktemp -d)
others=()
cleanup() {
  local p
  headless_stop
  for p in "${others[@]}"; do kill "$p" 2>/dev/null && wait "$p" 2>/dev/null; done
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
alive() { [ -d "/proc/$1" ]; }
gone() { [ ! -e "/tmp/.X11-unix/X$1" ] && [ ! -e "/tmp/.X$1-lock" ] && ! headless_unix_listening "/tmp/.X11-unix/X$1"; }
until_true() { # command...: waits (10 s at most) until it holds; its last answer
  local i
  for ((i = 0; i < 100; i++)); do "$@" && return 0; sleep 0.1; done
  "$@"
}
dead() { ! alive "$1"; }
free() { ! headless_taken "$1"; }

state="$tmp/state"
passwd="$tmp/vncpasswd"
echo "not-a-real-password" | vncpasswd -f >"$passwd"

# Display n keeps its lock and socket free while another Xvnc (display m) holds its port 5900 + n.
# The numbers sit well above run.sh's 20 so that a running program is not disturbed.
n=$(headless_free_display 70 99) || { echo "FAIL: no free display from :70 to :99"; exit 1; }
m=$(headless_free_display $((n + 1)) 99) || { echo "FAIL: no second free display"; exit 1; }
# The decoy's X side has an empty cookie file, so it lets every client in.
: >"$tmp/decoy.auth"
Xvnc ":$m" -auth "$tmp/decoy.auth" -localhost -nolisten tcp -rfbport $((5900 + n)) \
     -SecurityTypes None >"$tmp/decoy.log" 2>&1 &
decoy=$!
others+=("$decoy")
until_true headless_port_taken $((5900 + n))
until_true headless_unix_listening "/tmp/.X11-unix/X$m"
expect "the decoy holds port $((5900 + n)) and display :$m" headless_taken "$m"

picked=$(headless_free_display "$n" 99)
expect "display :$n (port taken) is skipped" differ "$picked" "$n"
expect "display :$m (lock file taken) is skipped" differ "$picked" "$m"

# Started on the taken port anyway (as after a race), Xvnc's failure is told apart as "taken".
headless_start "$n" "$state" "$passwd" 2>"$tmp/start.err"
expect "Xvnc on a taken port is not taken for running, and the number is given up as taken" equal $? 3
expect "no Xvnc process is left from that try" equal "${headless_pid:-}" ""
expect "the run folder of that try is removed" equal "$(find "$state" -mindepth 1 -name 'xvnc.*' | wc -l)" 0

# A display that lets in a client without the cookie is recognised.
expect "the probe finds the decoy open to a client without a cookie" no headless_probe "$m" "$tmp/decoy.auth"

headless_open "$picked" 99 "$state" "$passwd" 2>"$tmp/start.err"
expect "Xvnc starts on :${headless_display:-} and listens" equal $? 0
picked=${headless_display:-$picked}
port=$((5900 + picked))
mapfile -t addrs < <(headless_listening "$headless_pid")
expect "Xvnc listens on TCP (${#addrs[@]} sockets)" differ "${#addrs[@]}" 0
expect "every TCP socket of Xvnc is on 127.0.0.1 or ::1" headless_loopback_only "${addrs[@]}"
printf -v hexport '%04X' "$port"
expect "one of them is the VNC port $port" grep -q ":$hexport\$" <(printf '%s\n' "${addrs[@]}")
expect "no X11 TCP port $((6000 + picked))" no headless_port_taken $((6000 + picked))
expect "Xvnc itself holds the socket file and the abstract socket of :$picked" headless_owns_display "$headless_pid" "$picked"
expect "the state folder is 0700" equal "$(stat -c %a "$state")" 700
expect "the run folder is 0700, inside the state folder" equal "$(stat -c %a "$headless_dir"):$(dirname "$headless_dir")" "700:$state"
expect "the cookie file is 0600, in the run folder" equal "$(stat -c %a "$headless_cookie"):$(dirname "$headless_cookie")" "600:$headless_dir"
expect "Xvnc's log is in the run folder" equal "$(dirname "$headless_log")" "$headless_dir"
expect "the cookie holds one MIT-MAGIC-COOKIE-1" equal "$(xauth -f "$headless_cookie" list | grep -c MIT-MAGIC-COOKIE-1)" 1
expect "an X client with the cookie is let in" headless_client "$picked" "$headless_cookie"
expect "an X client without a cookie is refused" no headless_client "$picked" /dev/null
other="$tmp/other.auth"
: >"$other"
echo "add :$picked MIT-MAGIC-COOKIE-1 $(mcookie)" | xauth -q -f "$other" source -
expect "an X client with another cookie is refused" no headless_client "$picked" "$other"
dir=$headless_dir
headless_stop
until_true gone "$picked"
expect "stopped: no socket (filed or abstract) or lock file of :$picked left" gone "$picked"
expect "stopped: the run folder, cookie and log are removed" no test -e "$dir"
expect "stopped: port $port is free again" no headless_port_taken "$port"

# A server that holds only the abstract socket (its lock and socket file removed, as in another
# mount namespace or after a clean-up of /tmp) still holds the display.
a=$(headless_free_display $((picked + 1)) 99) || { echo "FAIL: no free display for the abstract socket"; exit 1; }
Xvfb ":$a" -nolisten tcp >"$tmp/xvfb.log" 2>&1 &
abstract=$!
others+=("$abstract")
until_true headless_unix_listening "/tmp/.X11-unix/X$a"
until_true test -S "/tmp/.X11-unix/X$a"
rm -f "/tmp/.X$a-lock" "/tmp/.X11-unix/X$a"
expect "only the abstract socket of :$a is left" equal "$(test -e "/tmp/.X11-unix/X$a" || test -e "/tmp/.X$a-lock"; echo $?)" 1
expect "display :$a with only its abstract socket counts as taken" headless_taken "$a"
expect "display :$a is skipped" differ "$(headless_free_display "$a" 99)" "$a"
headless_start "$a" "$state" "$passwd" 2>"$tmp/start.err"
expect "Xvnc started on :$a anyway gives it up as taken" equal $? 3
expect "the server holding the abstract socket runs on" alive "$abstract"
kill "$abstract"
wait "$abstract" 2>/dev/null

# A server killed outright leaves its lock (with its PID) and socket file; the number is free.
s=$(headless_free_display "$a" 99) || { echo "FAIL: no free display for the stale lock"; exit 1; }
Xvfb ":$s" -nolisten tcp >"$tmp/xvfb.log" 2>&1 &
stale=$!
until_true test -S "/tmp/.X11-unix/X$s"
kill -KILL "$stale"
wait "$stale" 2>/dev/null
expect "a stale lock and socket file of :$s are left" eval "[ -e /tmp/.X$s-lock ] && [ -S /tmp/.X11-unix/X$s ]"
expect "display :$s with a stale lock (its PID gone) counts as free" free "$s"
headless_start "$s" "$state" "$passwd" 2>"$tmp/start.err"
expect "Xvnc starts on :$s over the stale lock" equal $? 0
expect "the lock of :$s is now this Xvnc's" equal "$(tr -d ' \n' <"/tmp/.X$s-lock")" "$headless_pid"
headless_stop
until_true gone "$s"

# The race, made certain: :m looks free at the check but the decoy holds it at the start. The start
# goes on to the next number, and the decoy and its cookie file are left as they were.
eval "checked_$(declare -f headless_taken)"
headless_taken() { [ "$1" = "$m" ] && return 1; checked_headless_taken "$1"; }
before=$(cksum <"$tmp/decoy.auth")
headless_open "$m" 99 "$state" "$passwd" 2>"$tmp/start.err"
expect "a display taken between the check and the start is given up for the next" equal "$?:$([ "${headless_display:-$m}" != "$m" ]; echo $?)" 0:0
expect "the decoy runs on" alive "$decoy"
expect "the decoy's cookie file is untouched" equal "$(cksum <"$tmp/decoy.auth")" "$before"
raced=${headless_display:-}
headless_stop
unset -f headless_taken
eval "$(declare -f checked_headless_taken | sed 1s/checked_//)"
[ -n "$raced" ] && until_true gone "$raced"

# Two run.sh --check started together, from the same first display, four times over. Each must pass
# (its own Xvnc holding its own display, its own cookie). When one ends before the other has chosen,
# both may rightly use the same number one after the other, so one try at least must show the two at once.
first=$(headless_free_display "$n" 99)
two=0
for try in 1 2 3 4; do
  for k in 1 2; do
    XDG_RUNTIME_DIR="$tmp/runtime" ZENTAVO_FIRST_DISPLAY=$first bash "$root/scripts/run.sh" --check >"$tmp/check$k.out" 2>&1 &
    pids[k]=$!
  done
  wait "${pids[1]}"; rc1=$?
  wait "${pids[2]}"; rc2=$?
  d1=$(sed -n 's/^Virtual display :\([0-9]*\),.*/\1/p' "$tmp/check1.out")
  d2=$(sed -n 's/^Virtual display :\([0-9]*\),.*/\1/p' "$tmp/check2.out")
  expect "two run.sh --check at once, try $try: both pass" equal "$rc1:$rc2" 0:0
  expect "two run.sh --check at once, try $try: each names its display (:$d1, :$d2)" eval '[ -n "$d1" ] && [ -n "$d2" ]'
  if [ -n "$d1" ] && [ "$d1" != "$d2" ]; then two=$((two + 1)); fi
  [ "$rc1:$rc2" = 0:0 ] || sed 's/^/    /' "$tmp/check1.out" "$tmp/check2.out"
done
expect "two run.sh --check at once ran on two displays in $two of 4 tries (at least 1)" eval '[ "$two" -ge 1 ]'
expect "the checks left no run folder" equal "$(find "$tmp/runtime/zentavo" -mindepth 1 -name 'xvnc.*' | wc -l)" 0

# run.sh killed outright (SIGKILL, no trap runs): its Xvnc ends all the same, and clears its lock and
# sockets; the run folder it could not remove goes at the next start.
XDG_RUNTIME_DIR="$tmp/runtime" ZENTAVO_FIRST_DISPLAY=$first bash "$root/scripts/run.sh" --display >"$tmp/display.out" 2>&1 &
runsh=$!
others+=("$runsh")
until_true grep -q '^Virtual display' "$tmp/display.out"
k=$(sed -n 's/^Virtual display :\([0-9]*\),.*/\1/p' "$tmp/display.out")
xvnc=$(sed -n 's/.*Xvnc process \([0-9]*\),.*/\1/p' "$tmp/display.out")
expect "run.sh --display serves :$k with Xvnc $xvnc, its child" equal "$(ps -o ppid= -p "${xvnc:-0}" | tr -d ' ')" "$runsh"
cookie=$(sed -n 's/.*XAUTHORITY=\([^ ]*\) program$/\1/p' "$tmp/display.out")
expect "the display it prints takes its cookie" headless_client "$k" "$cookie"
kill -KILL "$runsh"
wait "$runsh" 2>/dev/null
until_true dead "$xvnc"
expect "Xvnc ends when run.sh is killed outright" dead "$xvnc"
until_true gone "$k"
expect "and leaves no socket or lock file of :$k" gone "$k"
headless_sweep "$tmp/runtime/zentavo"
expect "the next start sweeps the run folder left behind" no test -e "$(dirname "$cookie")"

# The whole of run.sh --check, from the same first display: it must skip :n and :m as well.
out=$(XDG_RUNTIME_DIR="$tmp/runtime" ZENTAVO_FIRST_DISPLAY=$n bash "$root/scripts/run.sh" --check 2>&1)
rc=$?
echo "$out" | sed 's/^/    /'
expect "run.sh --check passes" equal "$rc" 0
shown=$(echo "$out" | sed -n 's/^Virtual display :\([0-9]*\),.*/\1/p')
expect "run.sh --check skipped :$n and :$m" eval '[ -n "$shown" ] && [ "$shown" != "$n" ] && [ "$shown" != "$m" ]'

if [ $failed -ne 0 ]; then echo "tst_headless: FAILED"; exit 1; fi
echo "tst_headless: all checks passed"
