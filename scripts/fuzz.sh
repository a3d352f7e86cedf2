#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs each for a bounded time.
# Usage: scripts/fuzz.sh [seconds per target, default 30]
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
secs=${1:-30}
export LSAN_OPTIONS="suppressions=$PWD/tests/lsan.supp${LSAN_OPTIONS:+:$LSAN_OPTIONS}"
dir=build-fuzz
CC=clang CXX=clang++ cmake -S . -B "$dir" -G Ninja -DQUADRELL_FUZZ=ON -DQUADRELL_TESTS=OFF -DQUADRELL_BENCH=OFF >/dev/null
cmake --build "$dir" -j"$(nproc)"
shopt -s nullglob
for f in "$dir"/bin/fuzz_*; do
  name=$(basename "$f")
  corpus="$dir/corpus/$name"
  mkdir -p "$corpus"
  seeds="fuzz/seeds/${name#fuzz_}"
  echo "== $name (${secs}s)"
  root=$(mktemp -d)
  QUADRELL_ROOT="$root" "$f" -max_total_time="$secs" -max_len=65536 "$corpus" $( [ -d "$seeds" ] && echo "$seeds" ) \
    2>&1 | tail -n 5
  rc=${PIPESTATUS[0]}
  rm -rf "$root"
  [ "$rc" -eq 0 ] || { echo "$name found a fault" >&2; exit 1; }
done
