#!/usr/bin/env bash
# Builds everything twice (plain, and with AddressSanitizer + UndefinedBehaviorSanitizer) and runs
# every test through CTest in both builds; between them the tests of the byte scanning once more
# on its portable code. Then it builds the fuzz harnesses with clang and libFuzzer and runs each a
# few seconds over its seed corpus (scripts/fuzz.sh runs them long).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh test
jobs=$(nproc)
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKELM_TESTS=ON >/dev/null
cmake --build build -j"$jobs"
ctest --test-dir build --output-on-failure -j"$jobs"
# The portable byte scanning (platform/simd.h without the host's vector instructions), once:
# only the libraries and tests that scan bytes.
cmake -S . -B build-portable -DCMAKE_BUILD_TYPE=Release -DKELM_PORTABLE=ON -DKELM_TESTS=ON >/dev/null
cmake --build build-portable -j"$jobs" --target platform_tests bible_tests tools_tests
for t in platform_tests bible_tests tools_tests; do build-portable/tests/$t --gtest_brief=1; done
cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=Debug -DKELM_SANITIZE=ON -DKELM_TESTS=ON >/dev/null
cmake --build build-asan -j"$jobs"
ASAN_OPTIONS=detect_leaks=0:abort_on_error=1 UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
  ctest --test-dir build-asan --output-on-failure -j"$jobs" -LE nosan
cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DKELM_FUZZ=ON -DKELM_TESTS=OFF >/dev/null
cmake --build build-fuzz -j"$jobs" --target fuzz_harnesses
ctest --test-dir build-fuzz --output-on-failure -j"$jobs" -L fuzz
