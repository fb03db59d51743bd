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
