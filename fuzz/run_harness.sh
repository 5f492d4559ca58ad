#!/usr/bin/env bash
# Runs a libFuzzer harness over its seed corpus, new inputs going to a directory of their own.
# The harness's drive lives in a scratch directory removed when it ends, however it ends
# (libFuzzer leaves some runs without the program's exit handlers).
# Usage: run_harness.sh HARNESS FOUND_DIR CORPUS_DIR [libFuzzer options]
set -euo pipefail
harness=$1 found=$2 corpus=$3
shift 3
mkdir -p "$found"
found=$(realpath "$found") corpus=$(realpath "$corpus")
scratch=$(mktemp -d /dev/shm/kelm-fuzz-run-XXXXXX 2>/dev/null || mktemp -d)
trap 'rm -rf "$scratch"' EXIT
# Through a pipe: a harness that limits the size of the files it makes cannot cut its own report.
KELM_FUZZ_TMP=$scratch "$harness" -artifact_prefix="$found/" -timeout=10 -rss_limit_mb=2048 \
  -print_final_stats=1 "$@" "$found" "$corpus" 2>&1 | cat
