#!/usr/bin/env bash
# Drives the print station under an X server of its own (run it through
# tests/support/under_x.sh): it starts showing FOLDER (which holds two labels), the first
# label in the list is clicked, View/Details is chosen, a picture of the
# window is taken as PICTURE-FOLDER/browse.png and the program is closed.
#   browse_two_labels.sh PROGRAM FOLDER PICTURE-FOLDER
set -u
program=$1 folder=$2 pictures=$3

. "$(dirname "$0")/../support/x11_driver.sh"
x11_start browse_two_labels "$pictures/failed.png" "$program" -nosplash "$folder"

# The main window; a message before it (no printer, say) is answered with OK.
x11_main_window '^Tavelle Print$' '^Tavelle Print$'

# The list fills the right half of the upper two thirds; its first entry is
# at its top left, below the menu bar and the toolbar.
xdotool mousemove "$(px 53)" $((Y + 78)) click 1
sleep 0.8
x11_menu alt+v d # View/Details
sleep 0.7
import -window root "$pictures/browse.png" || fail "no picture"

xdotool key ctrl+q
x11_exited 40 || fail "the program did not end"
wait "$pid"
