#!/usr/bin/env bash
# Drives the designer under an X server of its own (run it through tests/support/under_x.sh):
# Insert/Picture, the picture typed into the "Select Picture" dialog, the
# picture placed with a click on the label, File/Save to a new file; then the
# designer is started again on the saved label. Prints the clicked screen
# point and leaves pictures of the screen before placing and after reopening.
#   insert_picture.sh PROGRAM PICTURE OUTPUT.lab PICTURE-FOLDER
set -u
program=$1 picture=$2 output=$3 pictures=$4

. "$(dirname "$0")/../support/x11_driver.sh"
x11_start insert_picture "$pictures/failed.png" "$program" -nosplash

x11_main_window '^Untitled - Tavelle$' '^Tavelle$'
import -window root "$pictures/before.png" || fail "no picture"

# Insert/Picture: the file dialog, its name box focused.
x11_menu alt+i p
[ -n "$(x11_window '^Select Picture$' 40)" ] || fail "Insert/Picture showed no dialog"
x11_type_path "$picture"
x11_gone '^Select Picture$' "the dialog did not take the picture"
# A loaded machine arms the picture tool a little after the dialog has gone.
sleep 1

# The picture's top-left corner where the click is.
cx=$(px 20) cy=$(py 40)
echo "click $cx $cy"
xdotool windowfocus --sync "$wid" 2>/dev/null
xdotool mousemove "$cx" "$cy" click 1
sleep 0.5
x11_save_as "$output"
finish

# The saved label opened by a new start of the designer.
x11_start insert_picture "$pictures/failed.png" "$program" -nosplash "$output"
x11_main_window "^$(basename "$output") - Tavelle\$" '^Tavelle$'
sleep 0.5
import -window root "$pictures/reopened.png" || fail "no picture"
finish
exit 0
