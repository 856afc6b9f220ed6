# shellcheck shell=bash
# Private virtual X display served over VNC, sourced by run.sh and by its test.
# Xvnc listens for VNC on the loopback only and for X on its local sockets only, and the X side takes
# no client without the cookie made for this run, so other users of the machine can neither watch
# nor drive the program. Each run keeps its cookie and Xvnc's log in a folder of its own, made by
# mktemp inside the private folder and removed when the display stops; Xvnc ends with the shell that
# started it, even when that shell is killed outright.

# Is any TCP socket listening on this port, on any address? Reads the kernel's tables, so it needs
# no tool; a connect on the loopback covers a kernel that hides them.
headless_port_taken() {
  local hex f addr st _
  printf -v hex '%04X' "$1"
  for f in /proc/net/tcp /proc/net/tcp6; do
    [ -r "$f" ] || continue
    while read -r _ addr _ st _; do
      [ "$st" = 0A ] && [ "${addr##*:}" = "$hex" ] && return 0
    done <"$f"
  done
  (exec 3<>"/dev/tcp/127.0.0.1/$1") 2>/dev/null
}

# Does any process listen on the local socket $1, at that path or under the same abstract name
# (@path, which X servers on Linux also take and which leaves no file)?
headless_unix_listening() {
  awk -v p="$1" '$4 == "00010000" && ($8 == p || $8 == "@" p) { found = 1 } END { exit !found }' \
      /proc/net/unix 2>/dev/null
}

# Can this user remove the file $1 from the sticky /tmp folders (the X server's own clean-up)?
headless_removable() {
  [ -O "$1" ] || [ "$(id -u)" = 0 ]
}

# Is display $1 taken? By a lock file whose server is alive (the lock holds its PID), or that is not
# a lock this user could clear; by a local socket, filed or abstract, that someone listens on; by a
# socket file left behind that this user could not remove; or by a listener on its VNC port 5900+n.
# A lock or socket left by a server that is gone does not count: the new server clears it.
headless_taken() {
  local n=$1 lock="/tmp/.X$1-lock" sock="/tmp/.X11-unix/X$1" pid
  if [ -e "$lock" ] || [ -L "$lock" ]; then
    pid=$(head -c 64 "$lock" 2>/dev/null | tr -d ' \n')
    [[ "$pid" =~ ^[0-9]+$ ]] || return 0
    [ -d "/proc/$pid" ] && return 0
    headless_removable "$lock" || return 0
  fi
  headless_unix_listening "$sock" && return 0
  if [ -e "$sock" ] || [ -L "$sock" ]; then
    headless_removable "$sock" || return 0
  fi
  headless_port_taken $((5900 + n)) && return 0
  return 1
}

# First display number from $1 up to $2 that is not taken.
headless_free_display() {
  local n
  for ((n = $1; n <= $2; n++)); do
    headless_taken "$n" && continue
    echo "$n"
    return 0
  done
  return 1
}

# Socket inodes of process $1, one per line.
headless_inodes() {
  local fd inode
  for fd in /proc/"$1"/fd/*; do
    inode=$(readlink "$fd" 2>/dev/null) || continue
    case "$inode" in socket:\[*\]) inode=${inode#socket:[}; echo "${inode%]}" ;; esac
  done
}

# Local addresses (hex, as the kernel writes them) of the TCP sockets process $1 listens on.
headless_listening() {
  local inodes f _ addr st ino
  inodes=" $(headless_inodes "$1" | tr '\n' ' ') "
  for f in /proc/net/tcp /proc/net/tcp6; do
    [ -r "$f" ] || continue
    while read -r _ addr _ st _ _ _ _ _ ino _; do
      [ "$st" = 0A ] && [[ "$inodes" == *" $ino "* ]] && echo "$addr"
    done <"$f"
  done
}

# Does process $1 itself listen on both local sockets of display $2, the file and the abstract name?
# Then every X client of that display reaches this server and no other.
headless_owns_display() {
  local sock="/tmp/.X11-unix/X$2"
  awk -v p="$sock" -v inodes=" $(headless_inodes "$1" | tr '\n' ' ') " '
    $4 == "00010000" && index(inodes, " " $7 " ") { if ($8 == p) f = 1; if ($8 == "@" p) a = 1 }
    END { exit !(f && a) }' /proc/net/unix 2>/dev/null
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

# Can an X client open display $1 with the cookie file $2 (/dev/null for none)?
headless_client() {
  DISPLAY=":$1" XAUTHORITY=$2 xwininfo -root >/dev/null 2>&1
}

# Display $1 lets in a client with the cookie file $2 and refuses one without any cookie.
headless_probe() {
  headless_client "$1" "$2" && ! headless_client "$1" /dev/null
}

# Removes the run folders of the private folder $1 whose Xvnc is gone (left by a shell killed
# outright); a folder still being set up by another start has no PID yet and is left alone.
headless_sweep() {
  local d pid
  for d in "$1"/xvnc.*; do
    [ -f "$d/pid" ] || continue
    pid=$(cat "$d/pid" 2>/dev/null)
    [[ "$pid" =~ ^[0-9]+$ ]] && [ -d "/proc/$pid" ] && continue
    rm -rf "$d"
  done
  return 0
}

# Starts Xvnc on display $1 with a cookie of its own in a run folder made inside the private folder $2
# (mode 0700, made if missing), and the VNC password file $3. Sets headless_pid, headless_dir,
# headless_cookie and headless_log. Returns 0 once Xvnc is alive, holds both local sockets of the
# display itself, listens for VNC on the loopback and has refused a client without the cookie.
# Otherwise stops it, removes the run folder and returns 3 when the display turned out to be taken
# meanwhile (another server got it first: try the next number), 2 when the display let in a client
# without the cookie, 1 for any other failure (the end of Xvnc's log is printed).
headless_start() {
  local disp=$1 state=$2 passwd=$3 port=$((5900 + $1)) i parent=$BASHPID taken
  (umask 077 && mkdir -p "$state") && chmod 700 "$state" || return 1
  headless_dir=$(mktemp -d "$state/xvnc.XXXXXXXX") || return 1
  headless_cookie="$headless_dir/Xauthority"
  headless_log="$headless_dir/xvnc.log"
  # The cookie goes to xauth on its standard input, never on a command line others can read.
  if ! (umask 077 && : >"$headless_cookie" && echo "add :$disp MIT-MAGIC-COOKIE-1 $(mcookie)" | xauth -q -f "$headless_cookie" source -) ||
     [ "$(xauth -f "$headless_cookie" list 2>/dev/null | grep -c MIT-MAGIC-COOKIE-1)" != 1 ]; then
    echo "No cookie could be written to $headless_cookie." >&2
    headless_stop
    return 1
  fi
  # Xvnc gets SIGTERM when this shell ends, however it ends (the parent-death signal, set before Xvnc
  # starts); one whose shell ended before the signal was set stops at once instead.
  (umask 077 && : >"$headless_log")
  setpriv --pdeathsig TERM -- sh -c '[ "$PPID" = "$1" ] || exit 1; shift; exec "$@"' sh "$parent" \
    Xvnc ":$disp" -auth "$headless_cookie" -localhost -nolisten tcp -rfbport "$port" \
    -SecurityTypes VncAuth -PasswordFile "$passwd" -desktop Zentavo \
    -geometry "${ZENTAVO_GEOMETRY:-1600x1000}" -depth 24 >"$headless_log" 2>&1 &
  headless_pid=$!
  echo "$headless_pid" >"$headless_dir/pid"
  for ((i = 0; i < 100; i++)); do
    kill -0 "$headless_pid" 2>/dev/null || break
    if headless_owns_display "$headless_pid" "$disp" && [ -n "$(headless_listening "$headless_pid")" ]; then
      if headless_probe "$disp" "$headless_cookie"; then
        return 0
      fi
      echo "The virtual display :$disp does not refuse an X client without its cookie (or refuses the" \
           "one with it); it is stopped." >&2
      headless_stop
      return 2
    fi
    sleep 0.1
  done
  taken=0
  grep -qE 'already active|already running|Address already in use|Cannot establish any listening sockets' \
       "$headless_log" && taken=1
  if [ $taken = 1 ]; then
    : # another server took the number between the check and the start: the caller tries the next
  elif kill -0 "$headless_pid" 2>/dev/null; then
    echo "Xvnc on :$disp did not take its sockets and VNC port $port within 10 s. End of its log:" >&2
  else
    echo "Xvnc on :$disp stopped at start. End of its log:" >&2
  fi
  [ $taken = 1 ] || tail -n 15 "$headless_log" >&2
  headless_stop
  [ $taken = 1 ] && return 3
  return 1
}

# Picks the first free display from $1 to $2 and starts Xvnc there (private folder $3, password file
# $4), going on to the next number whenever another server took the picked one first. Sets
# headless_display too. Returns 0, or 1 after saying why not.
headless_open() {
  local first=$1 last=$2 n=$1 rc
  headless_sweep "$3"
  while n=$(headless_free_display "$n" "$last"); do
    headless_start "$n" "$3" "$4"
    rc=$?
    if [ $rc = 0 ]; then
      headless_display=$n
      return 0
    fi
    [ $rc = 3 ] || return 1
    n=$((n + 1))
  done
  echo "No display number from :$first to :$last is free (its lock file, X sockets and VNC port" \
       "5900 + n)." >&2
  return 1
}

# Stops the Xvnc started by headless_start and removes its run folder, cookie and log included.
headless_stop() {
  if [ -n "${headless_pid:-}" ]; then
    kill "$headless_pid" 2>/dev/null || true
    wait "$headless_pid" 2>/dev/null || true
    headless_pid=
  fi
  if [ -n "${headless_dir:-}" ]; then
    rm -rf "$headless_dir"
    headless_dir=
  fi
  return 0
}
