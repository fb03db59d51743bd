#!/usr/bin/env bash
# scripts/check-layers on a temporary copy of the source folders and suites: it
# passes on the tree as it is, and fails on a planted upward include, a planted
# Qt Widgets header in a core file and a planted include of another folder's own
# header (from a folder or from another folder's suite).
set -euo pipefail
src=${1:?source root}
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
copy() {
  rm -rf "$tmp/tree"
  mkdir -p "$tmp/tree"
  for d in scripts platform model text barcode variables database printing document app designer \
           printstation admin quillo tests bench; do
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

copy
echo '#include "database/xls_source.h"' >> "$tmp/tree/document/sign_data.cpp"
expect fail "a folder including another folder's own header (document -> database/xls_source.h)"

copy
echo '#include "database/xls_source.h"' >> "$tmp/tree/tests/document/print_check_test.cpp"
expect fail "a suite including another folder's own header"

copy
echo '#include "database/xls_source.h"' >> "$tmp/tree/tests/database/record_set_test.cpp"
expect pass "a folder's suite including the folder's own header"

copy
echo '#include "database/xls_source.h"' >> "$tmp/tree/tests/fuzz/xls_fuzz.cpp"
expect pass "a fuzz target including a reader's own header"
