#!/usr/bin/env bash
# Libraries the programs must not load at start, so that a print from the
# command line does not pay for them (and what they pull in): the file readers'
# libraries, opened when a reader first needs them, hunspell, opened with the
# first dictionary, libsodium, at the first password hash, libpq, which Qt's
# PostgreSQL driver loads, and Qt's network module (the single-instance socket
# is plain AF_UNIX). None of them may be in a program's (or the control
# module's) dynamic section.
set -euo pipefail
status=0
for program in "$@"; do
  needed=$(readelf -d "$program" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p')
  [ -n "$needed" ] || { echo "FAIL: no dynamic section read from $program"; exit 1; }
  if found=$(grep -E '^lib(px|mdb|freexl|shp|odbc|pq|hunspell-[0-9.]+|sodium|Qt6Network)\.so' <<<"$needed"); then
    echo "FAIL: $program needs at start:" $found
    status=1
  else
    echo "ok: $(basename "$program")"
  fi
done
exit $status
