#!/usr/bin/env bash
# Drives the designer under an X server of its own (run it through tests/support/under_x.sh):
# a new label; Insert/Barcode with "QR-Code" chosen in the type dialog and the
# symbol placed with a click; the symbol selected again, which puts its form
# in the property pane; the magnifier clicked on the symbol until a module
# spans several pixels; the view pictured as PICTURE-FOLDER/zoomed.png; then
# DATA typed into the form's Data box and the view pictured again as
# PICTURE-FOLDER/typed.png.
#   qr_pane.sh PROGRAM PICTURE-FOLDER DATA
set -u
program=$1 pictures=$2 data=$3

. "$(dirname "$0")/../support/x11_driver.sh"
x11_start qr_pane "$pictures/failed.png" "$program" -nosplash

wid=$(x11_window '^Untitled - Tavelle$' 120 '^Tavelle$')
[ -n "$wid" ] || fail "the main window did not appear"
x11_focus "$wid"

# Insert/Barcode: the type dialog; typing in its list finds the row.
xdotool key alt+i
sleep 0.3
xdotool key c
dialog=$(x11_window '^Select Barcode Type$' 40)
[ -n "$dialog" ] || fail "Insert/Barcode showed no type dialog"
sleep 0.5
xdotool type --delay 30 "QR-Code"
sleep 0.3
xdotool key Return
for _ in $(seq 40); do
  [ -z "$(xdotool search --onlyvisible --name '^Select Barcode Type$' 2>/dev/null)" ] && break
  sleep 0.25
done
[ -z "$(xdotool search --onlyvisible --name '^Select Barcode Type$' 2>/dev/null)" ] ||
  fail "the type dialog did not close"

# The symbol's corner where the click is.
bx=$(px 15) by=$(py 35)
xdotool windowfocus --sync "$wid" 2>/dev/null
xdotool mousemove "$bx" "$by" click 1
sleep 0.5
# A click on the empty label ends the selection; a click on the symbol
# selects it again: the frame shows its form.
xdotool mousemove "$(px 25)" "$(py 85)" click 1
sleep 0.5
xdotool mousemove $((bx + 8)) $((by + 8)) click 1
sleep 0.8
import -window root "$pictures/form.png" || fail "no picture"

# View/Magnifier, then a click on the symbol: the zoom doubles and the point
# clicked moves to the middle of the drawing area, where two more clicks
# double it twice more (from the whole label's 57% to 456%: a module of
# 15 mil spans about 7 pixels).
xdotool key alt+v
sleep 0.3
xdotool key m
sleep 0.3
xdotool mousemove $((bx + 8)) $((by + 8)) click 1
sleep 0.5
for _ in 1 2; do
  xdotool mousemove "$(px 37)" "$(py 53)" click 1
  sleep 0.5
done
sleep 0.5
import -window root "$pictures/zoomed.png" || fail "no picture"

# The Data box of the form, in the pane at the window's right edge, below
# the Format group; the typed text replaces the sample.
xdotool mousemove $((X + WIDTH - 237)) $((Y + 590)) click 1
sleep 0.3
xdotool key ctrl+a
xdotool type --delay 20 "$data"
sleep 0.8
import -window root "$pictures/typed.png" || fail "no picture"
finish
exit 0
