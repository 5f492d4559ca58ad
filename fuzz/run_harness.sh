#!/usr/bin/env bash
# Runs a libFuzzer harness over its seed corpus, new inputs going to a directory of their own.
# Usage: run_harness.sh HARNESS FOUND_DIR CORPUS_DIR [libFuzzer options]
set -euo pipefail
harness=$1 found=$2 corpus=$3
shift 3
mkdir -p "$found"
found=$(realpath "$found") corpus=$(realpath "$corpus")
exec "$harness" -artifact_prefix="$found/" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 "$@" "$found" "$corpus"
