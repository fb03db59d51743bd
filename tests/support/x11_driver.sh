# Shared by the scripts that drive a program with xdotool under an X server of
# their own (tests/support/under_x.sh). Source it, then call x11_start with the script's name,
# the picture to leave on failure and the program's command line.

# x11_start NAME FAILURE-PICTURE PROGRAM [ARGS...]
x11_start() {
  x11_name=$1 x11_shot=$2
  shift 2
  "$@" &
  pid=$!
}

finish() {
  kill "$pid" 2>/dev/null
  wait "$pid" 2>/dev/null
}

fail() {
  echo "$x11_name: $*" >&2
  import -window root "$x11_shot" 2>/dev/null
  finish
  exit 3
}

# x11_window TITLE-PATTERN [TRIES] [ANSWER-PATTERN]: the first visible window
# of that title, waited for in half seconds; windows matching ANSWER-PATTERN
# (a message before it, say) are answered with Return meanwhile.
x11_window() {
  local wid= box
  for _ in $(seq "${2:-60}"); do
    wid=$(xdotool search --onlyvisible --name "$1" 2>/dev/null | head -1)
    [ -n "$wid" ] && break
    if [ -n "${3:-}" ]; then
      for box in $(xdotool search --onlyvisible --name "$3" 2>/dev/null); do
        xdotool windowfocus --sync "$box" key Return 2>/dev/null
      done
    fi
    sleep 0.5
  done
  echo "$wid"
}

# x11_main_window TITLE-PATTERN [ANSWER-PATTERN] [TRIES]: waits for the program's
# window as x11_window does (answering messages before it), fails when it does
# not come, sets wid to it and focuses it as x11_focus does.
x11_main_window() {
  wid=$(x11_window "$1" "${3:-120}" "${2:-}")
  [ -n "$wid" ] || fail "the window $1 did not appear"
  x11_focus "$wid"
}

# x11_went TITLE-PATTERN [TRIES]: whether the window of that title has gone
# within TRIES quarter seconds (40 unless told).
x11_went() {
  for _ in $(seq "${2:-40}"); do
    [ -z "$(xdotool search --onlyvisible --name "$1" 2>/dev/null)" ] && return 0
    sleep 0.25
  done
  return 1
}

# x11_gone TITLE-PATTERN WHAT: waits up to ten seconds for the window of that
# title to go; fails saying WHAT did not happen when it stays.
x11_gone() {
  x11_went "$1" || fail "$2"
}

# x11_menu KEY...: the keys one after another, as a menu is walked by its
# mnemonics (alt+i b is Insert/Box).
x11_menu() {
  local k
  for k in "$@"; do
    xdotool key "$k"
    sleep 0.3
  done
}

# x11_drag X1 Y1 X2 Y2: a press, a step half-way, the end point, a release.
x11_drag() {
  xdotool mousemove "$1" "$2" mousedown 1
  sleep 0.2
  xdotool mousemove $((($1 + $3) / 2)) $((($2 + $4) / 2))
  sleep 0.2
  xdotool mousemove "$3" "$4"
  sleep 0.2
  xdotool mouseup 1
  sleep 0.3
}

# x11_type_path PATH: the open file dialog's name box filled with PATH, then
# Return.
x11_type_path() {
  sleep 0.5
  xdotool key ctrl+a
  xdotool type --delay 5 "$1"
  xdotool key Return
}

# x11_focus WINDOW: lets it settle, sets X, Y, WIDTH and HEIGHT to its
# geometry and focuses it.
x11_focus() {
  sleep 1
  eval "$(xdotool getwindowgeometry --shell "$1")"
  xdotool windowfocus --sync "$1" 2>/dev/null
}

# x11_exited TRIES: whether the program has ended within TRIES quarter seconds.
x11_exited() {
  for _ in $(seq "$1"); do
    kill -0 "$pid" 2>/dev/null || return 0
    sleep 0.25
  done
  ! kill -0 "$pid" 2>/dev/null
}

# px PERCENT, py PERCENT: a point of the window x11_focus measured, in percent
# of its width and height.
px() { echo $((X + WIDTH * $1 / 100)); }
py() { echo $((Y + HEIGHT * $1 / 100)); }

# x11_save_as PATH: File/Save of a label never saved, answering the save
# dialog with PATH and waiting until the file is there.
x11_save_as() {
  xdotool key ctrl+s
  [ -n "$(x11_window 'Save' 40)" ] || fail "File/Save asked for no name"
  x11_type_path "$1"
  for _ in $(seq 100); do
    [ -s "$1" ] && break
    sleep 0.2
  done
  [ -s "$1" ] || fail "the label was not saved"
}
