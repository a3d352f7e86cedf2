#!/usr/bin/env bash
# Runs the benchmarks. --smoke runs each briefly (CI).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
cmake -S . -B build -G Ninja >/dev/null
cmake --build build -j"$(nproc)"
args=()
[ "${1:-}" = "--smoke" ] && args=(--benchmark_min_time=0.01)
shopt -s nullglob
for b in build/bin/bench_*; do
  root=$(mktemp -d)
  QUADRELL_ROOT="$root" "$b" "${args[@]}"
  rm -rf "$root"
done
