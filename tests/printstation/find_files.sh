#!/usr/bin/env bash
# Drives the print station under an X server of its own (run it through
# tests/support/under_x.sh): it starts showing FOLDER, where no label is chosen yet; a
# picture of the window is taken as PICTURE-FOLDER/find_before.png; Tools/
# Find... opens "Find Files" in that folder, "Second*" is searched with the
# subfolders, the one result is double-clicked, and the preview of the label
# found is taken as PICTURE-FOLDER/find_preview.png; then the program is
# closed.
#   find_files.sh PROGRAM FOLDER PICTURE-FOLDER
set -u
program=$1 folder=$2 pictures=$3

. "$(dirname "$0")/../support/x11_driver.sh"
x11_start find_files "$pictures/find_failed.png" "$program" -nosplash

# The main window; a message before it (no printer, say) is answered with OK.
x11_main_window '^Tavelle Print$' '^Tavelle Print$'
sleep 0.5
import -window "$wid" "$pictures/find_before.png" || fail "no picture"

# Tools/Find...
x11_menu alt+t f # Tools/Find...
dialog=$(x11_window '^Find Files$' 40)
[ -n "$dialog" ] || fail "Tools/Find... showed no dialog"
x11_focus "$dialog"

# Look for: "Second*", then Find Now.
xdotool key alt+o
xdotool key ctrl+a
xdotool type --delay 5 'Second*'
xdotool key alt+f
sleep 1

# The one result is the list's first row: below the three rows of fields
# and the list's header, 118 pixels down the dialog.
rx=$(px 15) ry=$((Y + 118))
echo "double-click $rx $ry"
xdotool mousemove "$rx" "$ry" click --repeat 2 --delay 80 1
x11_gone '^Find Files$' "the double-click did not end the dialog"

# The browser goes to the file's folder and previews it.
sleep 1.5
import -window "$wid" "$pictures/find_preview.png" || fail "no picture"

xdotool windowfocus --sync "$wid" 2>/dev/null
xdotool key ctrl+q
x11_exited 40 || fail "the program did not end"
wait "$pid"
