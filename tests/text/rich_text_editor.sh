#!/usr/bin/env bash
# Drives the rich-text editor dialog under an X server of its own (run it through tests/support/under_x.sh):
# double-clicks the word "world" in the editing area, clicks the bold button, takes a picture
# of the open dialog and presses OK. The host writes the element's markup at the end.
#   rich_text_editor.sh HOST OUTPUT-FILE PICTURE-FOLDER
set -u
host=$1 output=$2 pictures=$3

. "$(dirname "$0")/../support/x11_driver.sh"
x11_start rich_text_editor "$pictures/rich_text_editor_failed.png" "$host" "$output"

x11_main_window '^Rich Text Editor$' '' 60

# The host says where to click once the dialog is up.
for _ in $(seq 40); do
  grep -q '^ok ' "$output" 2>/dev/null && break
  sleep 0.25
done
grep -q '^ok ' "$output" || fail "the host gave no places to click: $(cat "$output")"
at() { grep "^$1 " "$output" | head -1 | cut -d' ' -f2-; }
read -r wx wy <<<"$(at word)"
read -r bx by <<<"$(at bold)"
read -r ox oy <<<"$(at ok)"

xdotool mousemove "$wx" "$wy" click --repeat 2 --delay 80 1
sleep 0.4
xdotool mousemove "$bx" "$by" click 1
sleep 0.6
import -window root "$pictures/rich_text_editor.png" || fail "no picture"
xdotool mousemove "$ox" "$oy" click 1
x11_exited 40 || fail "OK did not close the dialog"
wait "$pid"
exit $?
