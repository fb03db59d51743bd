#!/usr/bin/env bash
# Drives the designer under an X server of its own (run it through tests/support/under_x.sh):
# a new label; Insert/Text Box; a frame dragged on the label; File/Save to a
# new file. Leaves pictures of the screen before drawing and after saving.
#   text_box_tool.sh PROGRAM OUTPUT.lab PICTURE-FOLDER
set -u
program=$1 output=$2 pictures=$3

. "$(dirname "$0")/../support/x11_driver.sh"
x11_start text_box_tool "$pictures/failed.png" "$program" -nosplash

# The main window; a message before it (no printer, say) is answered with OK.
x11_main_window '^Untitled - Tavelle$' '^Tavelle$'
import -window root "$pictures/before.png" || fail "no picture"

# A frame at fixed fractions of the window, on the label in the design view.
x1=$(px 15) y1=$(py 35) x2=$(px 35) y2=$(py 47)
echo "frame $x1 $y1 $x2 $y2"

x11_menu alt+i x # Insert/Text Box
x11_drag "$x1" "$y1" "$x2" "$y2"
sleep 0.2

# File/Save of an untitled label asks for the name.
x11_save_as "$output"
sleep 0.5
import -window root "$pictures/after.png"
finish
exit 0
