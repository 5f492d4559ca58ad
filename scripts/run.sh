#!/usr/bin/env bash
# Builds kelm4 and starts it.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh run
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKELM_TESTS=OFF >/dev/null
cmake --build build -j"$(nproc)" --target kelm4
exec build/bin/kelm4
