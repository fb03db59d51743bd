#!/usr/bin/env bash
# Drives the designer under an X server of its own (run it through tests/support/under_x.sh):
# three boxes drawn at different left edges and of uneven heights, all
# selected, Layout/Align/Left, Layout/Space/Vertical, Edit/Undo once and
# File/Save (kept as OUTPUT.aligned.lab), then Edit/Undo again and File/Save.
#   align_undo.sh PROGRAM OUTPUT.lab PICTURE-FOLDER
set -u
program=$1 output=$2 pictures=$3

. "$(dirname "$0")/../support/x11_driver.sh"
x11_start align_undo "$pictures/failed.png" "$program" -nosplash

wid=$(x11_window '^Untitled - Tavelle$' 120 '^Tavelle$')
[ -n "$wid" ] || fail "the main window did not appear"
x11_focus "$wid"

drag() {
  xdotool mousemove "$1" "$2" mousedown 1
  sleep 0.2
  xdotool mousemove $((($1 + $3) / 2)) $((($2 + $4) / 2))
  sleep 0.2
  xdotool mousemove "$3" "$4"
  sleep 0.2
  xdotool mouseup 1
  sleep 0.4
}
menu() {
  for k in "$@"; do
    xdotool key "$k"
    sleep 0.3
  done
}
box() {
  menu alt+i b # Insert/Box
  drag "$(px "$1")" "$(py "$2")" "$(px "$3")" "$(py "$4")"
}

box 16 20 26 26
box 24 34 34 50
box 12 58 20 62
# The first by a click inside it, the others added with Ctrl: the last one
# clicked is the primary element.
xdotool mousemove "$(px 21)" "$(py 23)" click 1
sleep 0.3
xdotool mousemove "$(px 29)" "$(py 42)" keydown ctrl click 1 keyup ctrl
sleep 0.3
xdotool mousemove "$(px 16)" "$(py 60)" keydown ctrl click 1 keyup ctrl
sleep 0.3
menu alt+l a l # Layout/Align/Left
menu alt+l p v # Layout/Space/Vertical
import -window root "$pictures/spaced.png"
# Edit/Undo by its shortcut.
xdotool key ctrl+z
sleep 0.5
import -window root "$pictures/aligned.png"
x11_save_as "$output"
sleep 0.5
cp "$output" "${output%.lab}.aligned.lab"

xdotool windowfocus --sync "$wid" 2>/dev/null
xdotool key ctrl+z
sleep 0.5
before=$(stat -c %Y.%s "$output")
sleep 1.1
xdotool key ctrl+s
for _ in $(seq 100); do
  [ "$(stat -c %Y.%s "$output")" != "$before" ] && break
  sleep 0.2
done
sleep 0.5
import -window root "$pictures/undone.png"
finish
exit 0
