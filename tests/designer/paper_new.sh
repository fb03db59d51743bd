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

x11_main_window '^Untitled - Tavelle$' '^Tavelle$'
echo "probe $(px 20) $(py 40)"
import -window root "$pictures/before.png" || fail "no picture"

x11_menu alt+p n # Paper/New
dialog=$(x11_window '^Paper Design$' 40)
[ -n "$dialog" ] || fail "Paper/New showed no dialog"
x11_focus "$dialog"
xdotool key alt+b
[ -n "$(x11_window '^Select Background$' 40)" ] || fail "Background asked for no picture"
x11_type_path "$picture"
x11_gone '^Select Background$' "the dialog did not take the picture"

# OK, the dialog's default button. On a loaded machine the key can come
# before the dialog has the focus back from the file dialog: then once more.
for _ in 1 2; do
  xdotool windowfocus --sync "$dialog" 2>/dev/null
  sleep 0.5
  xdotool key Return
  x11_went '^Paper Design$' && break
done
x11_gone '^Paper Design$' "Paper Design did not close"
sleep 1
import -window root "$pictures/after.png" || fail "no picture"
finish
exit 0
