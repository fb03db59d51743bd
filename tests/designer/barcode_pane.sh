#!/usr/bin/env bash
# Drives the designer under an X server of its own (run it through tests/support/under_x.sh):
# a new label; Insert/Barcode with "Code128 - Auto" chosen in the type dialog
# and the barcode placed with a click; the barcode selected again, which puts
# its form in the property pane; there the data typed over; File/Save;
# Edit/Undo once; File/Save again. The label as saved before the undo is kept
# as OUTPUT.edited.lab; OUTPUT.lab is the label after the undo. The pane is
# pictured as PICTURE-FOLDER/edited.png.
#   barcode_pane.sh PROGRAM OUTPUT.lab PICTURE-FOLDER DATA
set -u
program=$1 output=$2 pictures=$3 data=$4

. "$(dirname "$0")/../support/x11_driver.sh"
x11_start barcode_pane "$pictures/failed.png" "$program" -nosplash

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
xdotool type --delay 30 "Code128 - A"
sleep 0.3
import -window root "$pictures/type.png"
xdotool key Return
for _ in $(seq 40); do
  [ -z "$(xdotool search --onlyvisible --name '^Select Barcode Type$' 2>/dev/null)" ] && break
  sleep 0.25
done
[ -z "$(xdotool search --onlyvisible --name '^Select Barcode Type$' 2>/dev/null)" ] ||
  fail "the type dialog did not close"

# The barcode's origin where the click is.
bx=$(px 15) by=$(py 35)
xdotool windowfocus --sync "$wid" 2>/dev/null
xdotool mousemove "$bx" "$by" click 1
sleep 0.5
# A click on the empty label ends the selection; a click on the bars selects
# it again: the frame shows its form and records the barcode.
xdotool mousemove "$(px 25)" "$(py 85)" click 1
sleep 0.5
xdotool mousemove $((bx + 12)) $((by + 12)) click 1
sleep 0.8
import -window root "$pictures/form.png" || fail "no picture"

# Alt+T is the Data field's mnemonic on the Barcode page.
xdotool key alt+t
sleep 0.2
xdotool key ctrl+a
xdotool type --delay 20 "$data"
sleep 0.5
import -window root "$pictures/edited.png"

x11_save_as "$output"
sleep 0.5
cp "$output" "${output%.lab}.edited.lab"

# Edit/Undo with the focus in the design view.
xdotool windowfocus --sync "$wid" 2>/dev/null
xdotool mousemove "$(px 25)" "$(py 85)" click 1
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
