#!/usr/bin/env bash
# Installs the program's data files (KELM4.ABK, KELM4.HLP) from the shipped copies into the
# program directory without ever replacing the user's own:
#   - a file the user has none of (under any case of its name) is installed;
#   - KELM4.HLP is replaced by a newer shipped one only while the user's is the copy shipped
#     before, unchanged (its checksum is kept beside it, in .KELM4.HLP.shipped);
#   - every other file the user has stays as it is.
# A file is written beside its target and moved into place whole.
# Usage: install-data.sh SHIPPED_DIR PROGRAM_DIR
set -euo pipefail
shipped=$1
kelm=$2

existing() { find "$kelm" -mindepth 1 -maxdepth 1 -type f -iname "$1" -print -quit; }
checksum() { sha256sum "$1" | cut -d' ' -f1; }
put() {  # put FILE TARGET
  local tmp
  tmp=$(mktemp "$kelm/.kelm4-XXXXXX")
  cp "$1" "$tmp"
  chmod 644 "$tmp"
  mv -f "$tmp" "$2"
}

for name in KELM4.ABK KELM4.HLP; do
  new=$shipped/$name
  have=$(existing "$name")
  stamp=$kelm/.$name.shipped
  if [ -z "$have" ]; then
    put "$new" "$kelm/$name"
    if [ "$name" = KELM4.HLP ]; then checksum "$new" > "$stamp"; fi
  elif [ "$name" = KELM4.HLP ]; then
    now=$(checksum "$have")
    if [ "$now" = "$(checksum "$new")" ]; then
      echo "$now" > "$stamp"  # the shipped copy as it is: a later one may replace it
    elif [ -f "$stamp" ] && [ "$now" = "$(cat "$stamp")" ]; then
      put "$new" "$have"
      checksum "$new" > "$stamp"
    fi
  fi
done
