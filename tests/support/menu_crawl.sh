#!/usr/bin/env bash
# Runs a menu crawl executable (or a scenario program) under an X server of its own,
# on a screen of TAVELLE_CRAWL_SCREEN (1280x900x24 unless set), under the window manager
# TAVELLE_CRAWL_WM when set, and with TAVELLE_CRAWL_QUEUE=1 on a private print scheduler of its
# own (where a test scheduler runs), so that the jobs it counts are its own:
#   menu_crawl.sh CRAWL-PROGRAM [ARGS...]
# Skips (exit 0 with a note) where the X server or its tools are missing.
set -u
for tool in Xvfb xauth xdpyinfo mcookie; do
  if ! command -v "$tool" >/dev/null; then
    echo "menu_crawl: $tool is not installed; skipped"
    exit 0
  fi
done
folder=$(mktemp -d "${TMPDIR:-/tmp}/tavelle-crawl-x-XXXXXX") || exit 1
here=$(cd "$(dirname "$0")" && pwd)
scheduler=
cleanup() {
  [ -z "$scheduler" ] || "$here/../../scripts/cups-test-server" stop "$scheduler"
  rm -rf "$folder"
}
trap cleanup EXIT
if [ "${TAVELLE_CRAWL_QUEUE:-}" = 1 ] && [ -n "${TAVELLE_CUPS_CAPTURE:-}" ]; then
  settings=$("$here/../../scripts/cups-test-server" start) || exit 1
  eval "$settings"
  scheduler=$TAVELLE_CUPS_DIR
fi
program=$(realpath "$1")
shift
# Files a command writes where it stands go to the temporary folder.
cd "$folder" || exit 1
unset DISPLAY WAYLAND_DISPLAY QT_QPA_PLATFORM
export QT_QPA_PLATFORM=xcb
# With TAVELLE_CRAWL_WM (a window manager, openbox) the program runs under it.
wm=()
[ -n "${TAVELLE_CRAWL_WM:-}" ] && wm=("$here/with_wm.sh" "$TAVELLE_CRAWL_WM")
"$here/under_x.sh" "$folder/Xauthority" "${TAVELLE_CRAWL_SCREEN:-1280x900x24}" "${wm[@]}" \
  "$program" "$@"
