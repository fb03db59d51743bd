#!/usr/bin/env bash
# Runs a command under a virtual X server of its own:
#   under_x.sh AUTHORITY-FILE SCREEN COMMAND [ARGS...]      (SCREEN as 1280x800x24)
# The server picks a free display number itself (-displayfd), so runs started at once never meet
# on one number, as they could when each picked a number first and started a server on it after.
# Only holders of the authority file's random cookie reach the server; it listens on no network.
set -u
auth=$1 screen=$2
shift 2
cookie=$(mcookie) || exit 1
: >"$auth"
# The server takes every cookie of the file, whatever display the entry names.
xauth -q -f "$auth" add :0 . "$cookie" || exit 1
fifo=$(mktemp -u "${TMPDIR:-/tmp}/under-x-XXXXXX")
mkfifo -m 600 "$fifo" || exit 1
# Servers started at the same moment can still trip over each other while they look for a free
# number, so they look one at a time: the lock is held until this one has told its number.
exec 4>>"${TMPDIR:-/tmp}/.tavelle-under-x-$(id -u).lock" || exit 1
flock 4
Xvfb -displayfd 3 -screen 0 "$screen" -nolisten tcp -auth "$auth" 3>"$fifo" 4>&- 2>/dev/null &
server=$!
display=
read -r -t 60 display <"$fifo"
flock -u 4
exec 4>&-
rm -f "$fifo"
if [ -z "$display" ]; then
  kill "$server" 2>/dev/null
  echo "under_x: the X server did not start" >&2
  exit 1
fi
xauth -q -f "$auth" add ":$display" . "$cookie"
DISPLAY=":$display" XAUTHORITY="$auth" "$@"
status=$?
kill "$server" 2>/dev/null
wait "$server" 2>/dev/null
exit $status
