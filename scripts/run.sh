#!/usr/bin/env bash
# Builds kelm4 and starts it.
# Provisions the default Bible on the way: the King James text of the Debian package is imported
# into C:\BIBEL when that holds no book files yet, the program's data files go into C:\KELM
# where the user has none (scripts/install-data.sh), and kelm4 starts there (drive C: is
# $KELM_DRIVE_C, else $XDG_DATA_HOME/kelm4/c or ~/.local/share/kelm4/c).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
bash scripts/deps.sh run
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKELM_TESTS=OFF >/dev/null
cmake --build build -j"$(nproc)" --target kelm4 kelm4-import kelm4_data

xdg=${XDG_DATA_HOME:-}
if [ -n "${KELM_DRIVE_C:-}" ]; then
  drive_c=$KELM_DRIVE_C
elif [ "${xdg#/}" != "$xdg" ]; then
  drive_c=$xdg/kelm4/c
else
  drive_c=$HOME/.local/share/kelm4/c
fi
mkdir -p "$drive_c"

# A directory of drive C: by its DOS name, in whatever case the host holds it.
dos_dir() {
  local found
  found=$(find "$drive_c" -mindepth 1 -maxdepth 1 -type d -iname "$1" -print -quit)
  if [ -z "$found" ]; then
    found=$drive_c/$1
    mkdir -p "$found"
  fi
  printf '%s\n' "$found"
}
bibel=$(dos_dir BIBEL)
kelm=$(dos_dir KELM)

build/bin/kelm4-import --if-missing --sze "$kelm/KELM4.SZE" "$bibel"
bash scripts/install-data.sh build/share "$kelm"

cd "$kelm"
exec "$root/build/bin/kelm4"
