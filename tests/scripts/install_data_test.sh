#!/usr/bin/env bash
# The data files reach the program directory only where the user has none; a shipped help file
# replaces only the unchanged copy shipped before.
set -euo pipefail
script=$1
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
shipped=$dir/share kelm=$dir/KELM
mkdir -p "$shipped" "$kelm"
fail() { echo "FAIL: $*" >&2; exit 1; }
ship() { printf '%s\r\n' "$2" > "$shipped/$1"; }
is() { [ "$(cat "$1")" = "$(printf '%s\r' "$2")" ] || fail "$1 holds '$(cat "$1")', not '$2'"; }

ship KELM4.ABK '"1MO"'
ship KELM4.HLP 'Hilfe 1'
bash "$script" "$shipped" "$kelm"                       # nothing there: both installed
is "$kelm/KELM4.ABK" '"1MO"'
is "$kelm/KELM4.HLP" 'Hilfe 1'

printf '"1MO" "GEN"\r\n' > "$kelm/KELM4.ABK"            # the user's own line
ship KELM4.ABK '"1MO" "NEU"'
ship KELM4.HLP 'Hilfe 2'
bash "$script" "$shipped" "$kelm"
is "$kelm/KELM4.ABK" '"1MO" "GEN"'
is "$kelm/KELM4.HLP" 'Hilfe 2'                           # the shipped copy, unchanged: replaced

printf 'Meine Hilfe\r\n' > "$kelm/KELM4.HLP"             # changed by the user: kept
ship KELM4.HLP 'Hilfe 3'
bash "$script" "$shipped" "$kelm"
is "$kelm/KELM4.HLP" 'Meine Hilfe'

rm "$kelm"/KELM4.* "$kelm"/.KELM4.HLP.shipped            # files of other spellings are the user's
printf 'alt\r\n' > "$kelm/kelm4.hlp"
printf 'alt\r\n' > "$kelm/kelm4.abk"
bash "$script" "$shipped" "$kelm"
is "$kelm/kelm4.hlp" 'alt'
is "$kelm/kelm4.abk" 'alt'
[ "$(ls -A "$kelm" | sort | tr '\n' ' ')" = "kelm4.abk kelm4.hlp " ] || fail "left behind: $(ls -A "$kelm")"
echo ok
