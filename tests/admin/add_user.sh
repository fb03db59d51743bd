#!/usr/bin/env bash
# Drives the administration program under an X server of its own (run it
# through tests/support/under_x.sh): Add User, "Packer" with a password at Print Only, the
# password confirmed, then OK on the sheet. Leaves a picture of the users page
# with the new row before OK.
#   add_user.sh PROGRAM PASSWORD PICTURE
set -u
program=$1 password=$2 picture=$3

. "$(dirname "$0")/../support/x11_driver.sh"
x11_start add_user "${picture%.png}-failed.png" "$program"

x11_main_window '^QdXXXX Administrator$' '' 60
sheet=$wid
# The sheet's buttons lie at fixed distances from its lower corners: Add User
# at the left of the page, OK at the right of the sheet.
addx=$((X + 62)) addy=$((Y + HEIGHT - 62))
okx=$((X + WIDTH - 138)) oky=$((Y + HEIGHT - 23))
echo "add $addx $addy ok $okx $oky"
xdotool mousemove "$addx" "$addy" click 1

dialog=$(x11_window '^New User$' 20)
[ -n "$dialog" ] || fail "Add User opened no dialog"
sleep 0.5
xdotool type --delay 20 "Packer"
xdotool key Tab
xdotool type --delay 20 "$password"
xdotool key Return

confirm=$(x11_window '^Confirm Password$' 20)
[ -n "$confirm" ] || fail "the password was not asked again"
sleep 0.5
xdotool type --delay 20 "$password"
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
