#!/usr/bin/env bash
# Drives the designer under an X server of its own (run it through tests/support/under_x.sh):
# Paper/New, the Background box ticked and the picture typed into the "Select
# Background" dialog, OK. Prints a screen point inside the label and leaves
# pictures of the screen before and after.
#   paper_new.sh PROGRAM PICTURE PICTURE-FOLDER
set -u
program=$1 picture=$2 pictures=$3

. "$(dirname "$0")/../support/x11_driver.sh"
x11_start paper_new "$pictures/failed.png" "$program" -nosplash

wid=$(x11_window '^Untitled - Tavelle$' 120 '^Tavelle$')
[ -n "$wid" ] || fail "the main window did not appear"
x11_focus "$wid"
echo "probe $(px 20) $(py 40)"
import -window root "$pictures/before.png" || fail "no picture"

xdotool key alt+p
sleep 0.3
xdotool key n
dialog=$(x11_window '^Paper Design$' 40)
[ -n "$dialog" ] || fail "Paper/New showed no dialog"
x11_focus "$dialog"
xdotool key alt+b
[ -n "$(x11_window '^Select Background$' 40)" ] || fail "Background asked for no picture"
sleep 0.5
xdotool key ctrl+a
xdotool type --delay 5 "$picture"
xdotool key Return
for _ in $(seq 40); do
  [ -z "$(xdotool search --onlyvisible --name '^Select Background$' 2>/dev/null)" ] && break
  sleep 0.25
done
[ -z "$(xdotool search --onlyvisible --name '^Select Background$' 2>/dev/null)" ] ||
  fail "the dialog did not take the picture"

# OK, the dialog's default button.
xdotool windowfocus --sync "$dialog" 2>/dev/null
xdotool key Return
for _ in $(seq 40); do
  [ -z "$(xdotool search --onlyvisible --name '^Paper Design$' 2>/dev/null)" ] && break
  sleep 0.25
done
[ -z "$(xdotool search --onlyvisible --name '^Paper Design$' 2>/dev/null)" ] ||
  fail "Paper Design did not close"
sleep 1
import -window root "$pictures/after.png" || fail "no picture"
finish
exit 0
