#!/usr/bin/env bash
# cmake --install into a temporary prefix: the three programs, the rich-text
# control and the desktop entries are there and the entries validate; the
# installed designer, started once by a new user, registers the control
# installed beside it, so that its rich-text editor is available.
set -euo pipefail
build=${1:?build folder}
tmp=$(mktemp -d)
pid=
trap '[ -n "$pid" ] && kill "$pid" 2>/dev/null; rm -rf "$tmp"' EXIT
prefix=$tmp/prefix
cmake --install "$build" --prefix "$prefix" >"$tmp/install.log" 2>&1 ||
  { cat "$tmp/install.log"; exit 1; }
for f in bin/tavelle bin/tavelle-print bin/gatrix bin/quillo-register \
         lib/tavelle/plugins/libquillo.so share/tavelle/Stock.qdx \
         share/applications/tavelle.desktop share/applications/tavelle-print.desktop \
         share/applications/gatrix.desktop; do
  [ -e "$prefix/$f" ] || { echo "FAIL: $f is not installed"; exit 1; }
done
if command -v desktop-file-validate >/dev/null; then
  out=$(desktop-file-validate "$prefix"/share/applications/*.desktop 2>&1) || true
  [ -z "$out" ] || { echo "FAIL: desktop-file-validate: $out"; exit 1; }
fi
grep -q '^Exec=gatrix' "$prefix/share/applications/gatrix.desktop" ||
  { echo "FAIL: the administration entry does not start gatrix"; exit 1; }

# A double-click on a label opens the designer: xdg-mime, seeing only the
# prefix (as a desktop sees /usr after the install's triggers ran), names its
# entry. Both entries are in the cache of handlers when both claim the type.
if command -v xdg-mime >/dev/null; then
  command -v update-desktop-database >/dev/null &&
    update-desktop-database "$prefix/share/applications" >/dev/null 2>&1
  command -v update-mime-database >/dev/null &&
    update-mime-database "$prefix/share/mime" >/dev/null 2>&1
  mkdir -p "$tmp/xdg-home" "$tmp/xdg-config"
  default=$(env -u XDG_CURRENT_DESKTOP -u DESKTOP_SESSION -u KDE_FULL_SESSION \
    -u GNOME_DESKTOP_SESSION_ID -u XDG_MENU_PREFIX -u DISPLAY -u WAYLAND_DISPLAY \
    HOME="$tmp/xdg-home" XDG_DATA_HOME="$tmp/xdg-home" XDG_CONFIG_HOME="$tmp/xdg-config" \
    XDG_CONFIG_DIRS="$tmp/xdg-config" XDG_DATA_DIRS="$prefix/share" \
    xdg-mime query default application/x-tavelle-label)
  [ "$default" = tavelle.desktop ] ||
    { echo "FAIL: labels open with '$default', not the designer's entry"; exit 1; }
else
  echo "install: xdg-mime is not installed; the default application of labels not checked"
fi

# The administration entry's name is the title of the window its command line
# opens (under a virtual X server of its own, where there is one).
entry=$prefix/share/applications/gatrix.desktop
name=$(sed -n 's/^Name=//p' "$entry")
exec_line=$(sed -n 's/^Exec=//p' "$entry")
case "$exec_line" in
  "gatrix /a"?*) ;;
  *) echo "FAIL: the administration entry names no product: $exec_line"; exit 1 ;;
esac
here=$(cd "$(dirname "$0")" && pwd)
if command -v Xvfb >/dev/null && command -v xdotool >/dev/null && command -v xauth >/dev/null &&
   command -v mcookie >/dev/null; then
  mkdir -p "$tmp/gatrix-home"
  # shellcheck disable=SC2086 # the entry's arguments, split as the desktop splits them
  set -- ${exec_line#gatrix}
  env -u BRENNOCK_ADMIN_FILE -u WAYLAND_DISPLAY -u TAVELLE_DATA_DIR QT_QPA_PLATFORM=xcb \
    HOME="$tmp/gatrix-home" XDG_CONFIG_HOME="$tmp/gatrix-home/.config" \
    XDG_DATA_HOME="$tmp/gatrix-home/.local/share" XDG_RUNTIME_DIR="$tmp/gatrix-home" \
    TITLE="$name" "$here/../support/under_x.sh" "$tmp/Xauthority" 1024x768x24 bash -c '
      "$0" "$@" >/dev/null 2>&1 &
      program=$!
      found=
      for _ in $(seq 60); do
        xdotool search --onlyvisible --name "^$TITLE\$" >/dev/null 2>&1 && { found=1; break; }
        sleep 0.5
      done
      shown=$(for w in $(xdotool search --onlyvisible --name . 2>/dev/null); do xdotool getwindowname "$w"; done)
      kill "$program" 2>/dev/null
      wait "$program" 2>/dev/null
      [ -n "$found" ] || { echo "FAIL: no window titled \"$TITLE\"; shown: $shown"; exit 1; }
    ' "$prefix/bin/gatrix" "$@" || exit 1
else
  echo "install: no virtual X server; the administration window's title not checked"
fi

# A new user starts the installed designer.
home=$tmp/home
mkdir -p "$home"
store=$home/.config/Brennock/Components.conf
env -u BRENNOCK_COMPONENT_FILE -u DISPLAY -u WAYLAND_DISPLAY -u TAVELLE_DATA_DIR \
  HOME="$home" XDG_CONFIG_HOME="$home/.config" XDG_DATA_HOME="$home/.local/share" \
  XDG_CACHE_HOME="$home/.cache" XDG_RUNTIME_DIR="$home" QT_QPA_PLATFORM=offscreen \
  "$prefix/bin/tavelle" -nosplash >"$tmp/run.log" 2>&1 &
pid=$!
for _ in $(seq 1 300); do
  grep -qs 'libquillo.so' "$store" && break
  sleep 0.1
done
kill "$pid" 2>/dev/null || true
wait "$pid" 2>/dev/null || true
pid=
module=$(cd "$prefix/lib/tavelle/plugins" && pwd -P)/libquillo.so
grep -qF "$module" "$store" 2>/dev/null ||
  { echo "FAIL: the control is not registered for the new user"; cat "$store" "$tmp/run.log" 2>&1; exit 1; }
echo "install: programs, control and desktop entries in place; control registered at first start"
