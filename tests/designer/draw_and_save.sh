#!/usr/bin/env bash
# Drives the designer under an X server of its own (run it through tests/support/under_x.sh):
# a new label; a box and a line drawn with the mouse; both selected and moved;
# copied and pasted; File/Save to a new file. Prints the screen points it used
# and leaves pictures of the screen before drawing and after saving.
#   draw_and_save.sh PROGRAM OUTPUT.lab PICTURE-FOLDER
set -u
program=$1 output=$2 pictures=$3

. "$(dirname "$0")/../support/x11_driver.sh"
x11_start draw_and_save "$pictures/failed.png" "$program" -nosplash

# The main window; a message before it (no printer, say) is answered with OK.
x11_main_window '^Untitled - Tavelle$' '^Tavelle$'
import -window root "$pictures/before.png" || fail "no picture"

# Points at fixed fractions of the window: the left part, where the design
# view shows the label.
bx1=$(px 18) by1=$(py 35) bx2=$(px 30) by2=$(py 50)
lx1=$(px 18) ly1=$(py 60) lx2=$(px 40) ly2=$ly1
dx=$((WIDTH * 8 / 100)) dy=$((HEIGHT * 5 / 100))
echo "box $bx1 $by1 $bx2 $by2"
echo "line $lx1 $ly1 $lx2 $ly2"
echo "move $dx $dy"

x11_menu alt+i b # Insert/Box
x11_drag "$bx1" "$by1" "$bx2" "$by2"
x11_menu alt+i l # Insert/Line
x11_drag "$lx1" "$ly1" "$lx2" "$ly2"
# The box by a click inside it, the line added with Ctrl.
xdotool mousemove $(((bx1 + bx2) / 2)) $(((by1 + by2) / 2)) click 1
sleep 0.3
xdotool mousemove $(((lx1 + lx2) / 2)) "$ly1" keydown ctrl click 1 keyup ctrl
sleep 0.3
# Both moved by dragging the box.
mx=$(((bx1 + bx2) / 2)) my=$(((by1 + by2) / 2))
x11_drag "$mx" "$my" $((mx + dx)) $((my + dy))
xdotool key ctrl+c
sleep 0.3
xdotool key ctrl+v
sleep 0.3

# File/Save of an untitled label asks for the name.
x11_save_as "$output"
sleep 0.5
import -window root "$pictures/after.png"
finish
exit 0
