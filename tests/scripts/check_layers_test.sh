#!/usr/bin/env bash
# scripts/check-layers on a temporary copy of the source folders: it passes on
# the tree as it is, and fails on a planted upward include and on a planted
# Qt Widgets header in a core file.
set -euo pipefail
src=${1:?source root}
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
copy() {
  rm -rf "$tmp/tree"
  mkdir -p "$tmp/tree"
  for d in scripts platform model text barcode variables database printing document app designer \
           printstation admin quillo; do
    if [ -d "$src/$d" ]; then cp -r "$src/$d" "$tmp/tree/"; fi
  done
}
expect() { # expect <pass|fail> <what>
  local out rc=0
  out=$("$tmp/tree/scripts/check-layers" "$tmp/tree" 2>&1) || rc=$?
  if [ "$1" = pass ] && [ $rc -ne 0 ]; then echo "FAIL: $2: $out"; exit 1; fi
  if [ "$1" = fail ] && [ $rc -eq 0 ]; then echo "FAIL: $2 was not found"; exit 1; fi
  echo "ok: $2"
}

copy
expect pass "the tree as it is"

copy
echo '#include "document/sign_data.h"' >> "$tmp/tree/model/element.cpp"
expect fail "an upward include (model -> document)"

copy
echo '#include "designer/main_frame.h"' >> "$tmp/tree/printing/paper.h"
expect fail "an upward include (printing -> designer)"

copy
echo '#include <QDialog>' >> "$tmp/tree/printing/printer.cpp"
expect fail "<QDialog> in a core file"

copy
echo '#include <QDialog>' >> "$tmp/tree/printing/abort_dlg.cpp"
expect pass "<QDialog> in a _ui file"

copy
echo '#include "quillo/quillo_ctrl.h"' >> "$tmp/tree/text/quillo_dlg.cpp"
expect fail "a host including the control's own classes (text -> quillo)"
