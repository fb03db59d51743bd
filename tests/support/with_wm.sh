#!/usr/bin/env bash
# Runs a command on the X server of DISPLAY under a window manager, as a desktop has one:
#   with_wm.sh WINDOW-MANAGER COMMAND [ARGS...]
# The window manager is started first and waited for until it has taken the screen (it names
# itself on the root window); it ends with the command. Without it installed the command is not
# run (exit 0 with a note), as the scripts skip where the X server is missing.
set -u
wm=$1
shift
if ! command -v "$wm" >/dev/null; then
  echo "with_wm: $wm is not installed; skipped"
  exit 0
fi
"$wm" --sm-disable >/dev/null 2>&1 &
wm_pid=$!
for _ in $(seq 100); do
  xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break
  sleep 0.1
done
if ! xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; then
  echo "with_wm: $wm did not take the screen" >&2
  kill "$wm_pid" 2>/dev/null
  exit 1
fi
"$@"
status=$?
kill "$wm_pid" 2>/dev/null
wait "$wm_pid" 2>/dev/null
exit $status
