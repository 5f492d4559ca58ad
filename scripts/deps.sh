#!/usr/bin/env bash
# Installs the Debian packages the build, the tests and the default Bible need, when missing.
# Usage: scripts/deps.sh [run|test|bench]   (bench: also the peers the benchmarks run beside)
set -euo pipefail
want=(cmake g++ make pkg-config libncurses-dev ncurses-base ncurses-bin libsword-dev sword-text-kjv libzip-dev)
if [ "${1:-run}" = test ] || [ "${1:-run}" = bench ]; then
  want+=(libgtest-dev libgmock-dev libbenchmark-dev libvterm-dev sword-text-web clang libclang-rt-dev)
fi
if [ "${1:-run}" = bench ]; then
  want+=(diatheke python3 coreutils grep)
fi
missing=()
for p in "${want[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0
echo "Installing Debian packages: ${missing[*]}"
if [ "$(id -u)" -eq 0 ]; then
  apt_run=()
elif command -v sudo >/dev/null 2>&1; then
  apt_run=(sudo)
else
  echo "error: the packages ${missing[*]} are missing; install them as root:" >&2
  echo "  apt-get install --no-install-recommends ${missing[*]}" >&2
  exit 1
fi
export DEBIAN_FRONTEND=noninteractive
"${apt_run[@]}" apt-get install -y --no-install-recommends "${missing[@]}" >/dev/null 2>&1 || {
  "${apt_run[@]}" apt-get update >/dev/null
  "${apt_run[@]}" apt-get install -y --no-install-recommends "${missing[@]}"
}
