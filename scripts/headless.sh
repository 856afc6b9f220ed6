# Private virtual X display served over VNC, sourced by run.sh and by its test.
# Xvnc listens for VNC on the loopback only and for X on its local socket only, and the X side takes
# no client without the cookie made for this run, so other users of the machine can neither watch
# nor drive the program.

# Is any TCP socket listening on this port, on any address? Reads the kernel's tables, so it needs
# no tool; a connect on the loopback covers a kernel that hides them.
headless_port_taken() {
  local hex f local st _
  printf -v hex '%04X' "$1"
  for f in /proc/net/tcp /proc/net/tcp6; do
    [ -r "$f" ] || continue
    while read -r _ local _ st _; do
      [ "$st" = 0A ] && [ "${local##*:}" = "$hex" ] && return 0
    done <"$f"
  done
  (exec 3<>"/dev/tcp/127.0.0.1/$1") 2>/dev/null
}

# First display number from $1 up to $2 whose lock file, socket and VNC port 5900+n are all free.
headless_free_display() {
  local n
  for ((n = $1; n <= $2; n++)); do
    [ -e "/tmp/.X$n-lock" ] && continue
    [ -e "/tmp/.X11-unix/X$n" ] && continue
    headless_port_taken $((5900 + n)) && continue
    echo "$n"
    return 0
  done
  return 1
}

# Local addresses (hex, as the kernel writes them) of the TCP sockets process $1 listens on.
headless_listening() {
  local pid=$1 fd inode inodes=" " f _ local st ino
  for fd in /proc/"$pid"/fd/*; do
    inode=$(readlink "$fd" 2>/dev/null) || continue
    case "$inode" in socket:\[*\]) inode=${inode#socket:[}; inodes+="${inode%]} " ;; esac
  done
  for f in /proc/net/tcp /proc/net/tcp6; do
    [ -r "$f" ] || continue
    while read -r _ local _ st _ _ _ _ _ ino _; do
      [ "$st" = 0A ] && [[ "$inodes" == *" $ino "* ]] && echo "$local"
    done <"$f"
  done
}

# True when every address in the list is 127.0.0.1 or ::1 (and the list is not empty).
headless_loopback_only() {
  local a any=1
  for a in "$@"; do
    case "${a%:*}" in
      0100007F | 00000000000000000000000001000000) any=0 ;;
      *) return 1 ;;
    esac
  done
  return $any
}

# Starts Xvnc on display $1 with a fresh cookie in folder $2 (mode 0700, made if missing) and the VNC
# password file $3. Sets headless_pid, headless_cookie and headless_log. Returns 0 once Xvnc is alive,
# its X socket exists and its VNC port listens on the loopback; otherwise stops it, prints the end of
# its log and returns 1.
headless_start() {
  local disp=$1 state=$2 passwd=$3 port=$((5900 + $1)) i
  (umask 077 && mkdir -p "$state") && chmod 700 "$state"
  headless_cookie="$state/Xauthority.$disp"
  headless_log="$state/xvnc.$disp.log"
  rm -f "$headless_cookie" "$headless_log"
  (umask 077 && : >"$headless_log")
  # The cookie goes to xauth on its standard input, never on a command line others can read.
  (umask 077 && : >"$headless_cookie" && echo "add :$disp MIT-MAGIC-COOKIE-1 $(mcookie)" | xauth -q -f "$headless_cookie" source -)
  Xvnc ":$disp" -auth "$headless_cookie" -localhost -nolisten tcp -rfbport "$port" \
       -SecurityTypes VncAuth -PasswordFile "$passwd" -desktop Zentavo \
       -geometry "${ZENTAVO_GEOMETRY:-1600x1000}" -depth 24 >"$headless_log" 2>&1 &
  headless_pid=$!
  for ((i = 0; i < 100; i++)); do
    kill -0 "$headless_pid" 2>/dev/null || break
    if [ -S "/tmp/.X11-unix/X$disp" ] && [ -n "$(headless_listening "$headless_pid")" ]; then
      return 0
    fi
    sleep 0.1
  done
  if kill -0 "$headless_pid" 2>/dev/null; then
    echo "Xvnc on :$disp did not start listening on port $port within 10 s. End of its log:" >&2
  else
    echo "Xvnc on :$disp stopped at start. End of its log ($headless_log):" >&2
  fi
  tail -n 15 "$headless_log" >&2
  headless_stop
  return 1
}

# Stops the Xvnc started by headless_start and removes its cookie.
headless_stop() {
  if [ -n "${headless_pid:-}" ]; then
    kill "$headless_pid" 2>/dev/null || true
    wait "$headless_pid" 2>/dev/null || true
    headless_pid=
  fi
  [ -n "${headless_cookie:-}" ] && rm -f "$headless_cookie"
  return 0
}
