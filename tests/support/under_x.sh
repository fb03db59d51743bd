#!/usr/bin/env bash
# Runs a command under a virtual X server of its own:
#   under_x.sh AUTHORITY-FILE SCREEN COMMAND [ARGS...]      (SCREEN as 1280x800x24)
# The server picks a free display number itself (-displayfd), so runs started at once never meet
# on one number, as they could when each picked a number first and started a server on it after.
# Only holders of the authority file's random cookie reach the server; it listens on no network.
# The server never resets (-noreset): by default it resets whenever its last client leaves and
# drops a client that connects meanwhile, and the scripts run many short clients (xdotool) while
# the program under test is still connecting.
# The server's own messages go to AUTHORITY-FILE.log and are shown when the command fails.
set -u
auth=$1 screen=$2
shift 2
log=$auth.log
cookie=$(mcookie) || exit 1
: >"$auth"
: >"$log"
# The server takes every cookie of the file, whatever display the entry names.
xauth -q -f "$auth" add :0 . "$cookie" || exit 1

# Starting servers look for a free number one at a time, and none looks while another one is
# going away: a server that is closing gives its number back piece by piece (socket, lock file),
# and one that took the number meanwhile could be left without a way in. The lock is held until
# the new server has answered a client, and again while this one goes away.
exec 4>>"${TMPDIR:-/tmp}/.tavelle-under-x-$(id -u).lock" || exit 1

server= display=
start_server() {
  local fifo
  fifo=$(mktemp -u "${TMPDIR:-/tmp}/under-x-XXXXXX")
  mkfifo -m 600 "$fifo" || return 1
  Xvfb -displayfd 3 -screen 0 "$screen" -nolisten tcp -noreset -auth "$auth" 3>"$fifo" 4>&- 2>>"$log" &
  server=$!
  display=
  read -r -t 60 display <"$fifo"
  rm -f "$fifo"
  if [ -n "$display" ]; then
    xauth -q -f "$auth" add ":$display" . "$cookie" &&
      DISPLAY=":$display" XAUTHORITY="$auth" xdpyinfo >/dev/null 2>>"$log" && return 0
  fi
  kill "$server" 2>/dev/null
  wait "$server" 2>/dev/null
  return 1
}

flock 4
started=
for _ in 1 2 3; do
  if start_server; then
    started=1
    break
  fi
done
flock -u 4
if [ -z "$started" ]; then
  echo "under_x: the X server did not start" >&2
  cat "$log" >&2
  exit 1
fi

DISPLAY=":$display" XAUTHORITY="$auth" "$@" 4>&-
status=$?
if [ "$status" != 0 ] && [ -s "$log" ]; then
  echo "under_x: the X server on :$display said:" >&2
  tail -n 20 "$log" >&2
fi
flock 4
kill "$server" 2>/dev/null
wait "$server" 2>/dev/null
flock -u 4
exit $status
