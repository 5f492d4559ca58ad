#!/usr/bin/env bash
# Builds the libFuzzer harnesses of fuzz/ with clang (ASan and UBSan) and runs them long: each
# harness for SECONDS (default 600) over its seed corpus, several at once (JOBS, default half the
# processors). New inputs and crashes go to build-fuzz/fuzz/found/<harness>/, the logs to
# build-fuzz/fuzz/logs/; at the end each harness's executions and result are listed.
# Usage: scripts/fuzz.sh [SECONDS [HARNESS...]]
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh test
seconds=${1:-600}
shift || true
jobs=${JOBS:-$(( ($(nproc) + 1) / 2 ))}
cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_C_COMPILER=clang \
  -DCMAKE_CXX_COMPILER=clang++ -DKELM_FUZZ=ON -DKELM_TESTS=OFF >/dev/null
cmake --build build-fuzz -j"$jobs" --target fuzz_harnesses
harnesses=("$@")
if [ ${#harnesses[@]} -eq 0 ]; then
  harnesses=(keydecode textfile dospath concordance wordindex datafiles)
fi
logs=build-fuzz/fuzz/logs
mkdir -p "$logs"
touch "$logs/.started"  # findings newer than this are this run's
run() {
  bash fuzz/run_harness.sh "build-fuzz/fuzz/fuzz_$1" "build-fuzz/fuzz/found/$1" "fuzz/corpus/$1" \
    -max_total_time="$seconds" >"$logs/$1.log" 2>&1 && echo "$1: ok" || echo "$1: FAILED (see $logs/$1.log)"
}
export -f run
export seconds logs
printf '%s\n' "${harnesses[@]}" | xargs -P "$jobs" -I{} bash -c 'run {}'
for h in "${harnesses[@]}"; do
  runs=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$logs/$h.log" | grep -o '[0-9]*$' || echo "?")
  findings=$(find "build-fuzz/fuzz/found/$h" -maxdepth 1 \( -name 'crash-*' -o -name 'leak-*' -o -name 'timeout-*' \
    -o -name 'oom-*' \) -newer "$logs/.started" | wc -l)
  echo "$h: ${runs:-?} executions, $findings new crash/leak/timeout inputs"
done
