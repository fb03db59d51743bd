#!/usr/bin/env bash
# Drives the designer under an X server of its own (run it through tests/support/under_x.sh):
# a new label; a line drawn with the mouse; the line selected, which puts its
# form in the property pane; there the thickness typed and the end type
# chosen; File/Save; Edit/Undo once; File/Save again. The label as saved
# before the undo is kept as OUTPUT.edited.lab; OUTPUT.lab is the label after
# the undo.
#   line_pane.sh PROGRAM OUTPUT.lab PICTURE-FOLDER
set -u
program=$1 output=$2 pictures=$3

. "$(dirname "$0")/../support/x11_driver.sh"
x11_start line_pane "$pictures/failed.png" "$program" -nosplash

# The main window; a message before it (no printer, say) is answered with OK.
wid=$(x11_window '^Untitled - Tavelle$' 120 '^Tavelle$')
[ -n "$wid" ] || fail "the main window did not appear"
x11_focus "$wid"

lx1=$(px 18) ly1=$(py 50) lx2=$(px 40) ly2=$ly1

xdotool key alt+i
sleep 0.3
xdotool key l # Insert/Line
sleep 0.3
xdotool mousemove "$lx1" "$ly1" mousedown 1
sleep 0.2
xdotool mousemove $(((lx1 + lx2) / 2)) "$ly1"
sleep 0.2
xdotool mousemove "$lx2" "$ly2"
sleep 0.2
xdotool mouseup 1
sleep 0.5
# A click on the empty label ends the selection; a click on the line
# selects it again: the frame shows its form and records the line as it is.
xdotool mousemove "$(px 25)" "$(py 80)" click 1
sleep 0.5
xdotool mousemove $(((lx1 + lx2) / 2)) "$ly1" click 1
sleep 0.8
import -window root "$pictures/form.png" || fail "no picture"

# The form's edits by the keyboard: the focus goes to the pane's first
# field (the element name) with a click on it, then Tab walks the fields in
# their order: name, the print option, start X, start Y, length, thickness,
# end type. The pane stands at the window's right edge, beside the layout
# toolbar; the name field lies below the logo and its caption.
name_x=$((X + WIDTH - 156)) name_y=$((Y + 147))
xdotool mousemove "$name_x" "$name_y" click 1
sleep 0.3
xdotool key Tab Tab Tab Tab Tab
sleep 0.2
xdotool key ctrl+a
xdotool type --delay 20 "2.3"
sleep 0.3
xdotool key Tab
sleep 0.2
xdotool key Down # the next end type: "Rounded"
sleep 0.5
import -window root "$pictures/edited.png"

# File/Save of an untitled label asks for the name.
x11_save_as "$output"
sleep 0.5
cp "$output" "${output%.lab}.edited.lab"

# Edit/Undo with the focus in the design view (an edit would take Ctrl+Z
# for its own text): a click on the empty label also ends the selection.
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
