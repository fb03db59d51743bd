#!/usr/bin/env bash
# Drives the administration program under an X server of its own (run it
# through tests/support/under_x.sh) on the print-history page: sort by Template, select the
# second and third rows, Delete, Yes, then OK. Leaves a picture of the page
# after the deletion.
#   sort_and_delete.sh PROGRAM PICTURE
set -u
program=$1 picture=$2

. "$(dirname "$0")/../support/x11_driver.sh"
x11_start sort_and_delete "${picture%.png}-failed.png" "$program" /p2

x11_main_window '^QdXXXX Administrator$' '' 60
sheet=$wid

# Points measured from the sheet's corners: the grid's header and rows from
# the top left, the page's Delete button and the sheet's OK from the bottom.
header=$((Y + 57)) row1=$((Y + 110)) row2=$((Y + 140))
userx=$((X + 48)) templatex=$((X + 272))
deletex=$((X + 62)) deletey=$((Y + HEIGHT - 62))
okx=$((X + WIDTH - 138)) oky=$((Y + HEIGHT - 23))
echo "template $templatex $header rows $row1 $row2 delete $deletex $deletey"

xdotool mousemove "$templatex" "$header" click 1
sleep 0.5
xdotool mousemove "$userx" "$row1" click 1
sleep 0.3
xdotool mousemove "$userx" "$row2" keydown ctrl click 1 keyup ctrl
sleep 0.3
xdotool mousemove "$deletex" "$deletey" click 1
sleep 1
# The question's default answer is Yes.
xdotool key Return
sleep 1
import -window root "$picture" || fail "no picture"

xdotool windowfocus --sync "$sheet" 2>/dev/null
xdotool mousemove "$okx" "$oky" click 1
if ! x11_exited 40; then
  fail "the sheet did not close with OK"
fi
wait "$pid"
exit 0
