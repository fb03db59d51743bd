#!/usr/bin/env bash
# Drives the designer under an X server of its own (run it through tests/support/under_x.sh):
# the label OUTPUT.lab with one price opened; the price selected with a
# click, which puts its form in the property pane; there the sample amounts
# typed over (PRIMARY and SECONDARY) and a format chosen in the Formatting
# page's list by its first letter (FORMAT); File/Save; Edit/Undo once;
# File/Save again. The label as saved before the undo is kept as
# OUTPUT.edited.lab; OUTPUT.lab is the label after the undo. The pane is
# pictured as PICTURE-FOLDER/edited.png.
#   price_pane.sh PROGRAM OUTPUT.lab PICTURE-FOLDER PRIMARY SECONDARY FORMAT
set -u
program=$1 output=$2 pictures=$3 primary=$4 secondary=$5 format=$6

. "$(dirname "$0")/../support/x11_driver.sh"
x11_start price_pane "$pictures/failed.png" "$program" -nosplash "$output"

wid=$(x11_window "^$(basename "$output") - Tavelle\$" 120 '^Tavelle$')
[ -n "$wid" ] || fail "the main window did not appear"
x11_focus "$wid"

# The whole A4 label is in view: the large price at (20 mm, 40 mm) is under
# this point; a click there selects it, and the frame shows its form and
# records the price.
sleep 0.5
xdotool mousemove $((93 + 43 + 30)) $((111 + 86 + 25)) click 1
sleep 0.8
import -window root "$pictures/form.png" || fail "no picture"

# Alt+M and Alt+N are the sample amounts' mnemonics on the Text page.
xdotool key alt+m
sleep 0.2
xdotool key ctrl+a
xdotool type --delay 20 "$primary"
xdotool key alt+n
sleep 0.2
xdotool key ctrl+a
xdotool type --delay 20 "$secondary"
sleep 0.3
# The Formatting tab (Ctrl+Tab from the page); Alt+O is its format list's
# mnemonic, where typing the format's first letter chooses it.
xdotool key ctrl+Tab
sleep 0.5
xdotool key alt+o
sleep 0.2
xdotool type --delay 20 "$format"
sleep 0.5
import -window root "$pictures/edited.png"

before=$(stat -c %Y.%s "$output")
sleep 1.1
xdotool key ctrl+s
for _ in $(seq 100); do
  [ "$(stat -c %Y.%s "$output")" != "$before" ] && break
  sleep 0.2
done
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
