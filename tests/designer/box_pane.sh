#!/usr/bin/env bash
# Drives the designer under an X server of its own (run it through tests/support/under_x.sh):
# a new label; a box drawn with the mouse; the box selected, which puts its
# form in the property pane; there the thickness typed and the source type
# moved on to "Keyboard"; File/Save; Edit/Undo once; File/Save again. The
# label as saved before the undo is kept as OUTPUT.edited.lab; OUTPUT.lab is
# the label after the undo.
#   box_pane.sh PROGRAM OUTPUT.lab PICTURE-FOLDER
set -u
program=$1 output=$2 pictures=$3

. "$(dirname "$0")/../support/x11_driver.sh"
x11_start box_pane "$pictures/failed.png" "$program" -nosplash

wid=$(x11_window '^Untitled - Tavelle$' 120 '^Tavelle$')
[ -n "$wid" ] || fail "the main window did not appear"
x11_focus "$wid"

bx1=$(px 18) by1=$(py 40) bx2=$(px 40) by2=$(py 60)

xdotool key alt+i
sleep 0.3
xdotool key b # Insert/Box
sleep 0.3
xdotool mousemove "$bx1" "$by1" mousedown 1
sleep 0.2
xdotool mousemove $(((bx1 + bx2) / 2)) $(((by1 + by2) / 2))
sleep 0.2
xdotool mousemove "$bx2" "$by2"
sleep 0.2
xdotool mouseup 1
sleep 0.5
# A click on the empty label ends the selection; a click on the box's left
# edge selects it again: the frame shows its form and records the box.
xdotool mousemove "$(px 25)" "$(py 80)" click 1
sleep 0.5
xdotool mousemove "$bx1" $(((by1 + by2) / 2)) click 1
sleep 0.8
import -window root "$pictures/form.png" || fail "no picture"

# The name field lies below the logo and its caption; Tab walks the fields
# in their order: name, the print option, origin X, origin Y, width,
# height, thickness.
name_x=$((X + WIDTH - 156)) name_y=$((Y + 147))
xdotool mousemove "$name_x" "$name_y" click 1
sleep 0.3
xdotool key Tab Tab Tab Tab Tab Tab
sleep 0.2
xdotool key ctrl+a
xdotool type --delay 20 "2.3"
sleep 0.3
# On past the orientation, the corner type (a square box's radius takes no
# focus), the outline colour's button and the fill box to the source type:
# Down moves it to "Keyboard".
xdotool key Tab Tab Tab Tab Tab
sleep 0.2
xdotool key Down
sleep 0.5
import -window root "$pictures/edited.png"

x11_save_as "$output"
sleep 0.5
cp "$output" "${output%.lab}.edited.lab"

# Edit/Undo with the focus in the design view.
xdotool windowfocus --sync "$wid" 2>/dev/null
xdotool mousemove "$(px 25)" "$(py 80)" click 1
sleep 0.3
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
