#!/usr/bin/env bash
# The programs open the file readers' libraries when a reader first needs
# them: none of them is in a program's dynamic section, so that a print
# without a data source does not load them (and what they pull in) at start.
set -euo pipefail
status=0
for program in "$@"; do
  needed=$(readelf -d "$program" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p')
  [ -n "$needed" ] || { echo "FAIL: no dynamic section read from $program"; exit 1; }
  if found=$(grep -E '^lib(px|mdb|freexl|shp|odbc)\.so' <<<"$needed"); then
    echo "FAIL: $program needs at start:" $found
    status=1
  else
    echo "ok: $(basename "$program")"
  fi
done
exit $status
