#!/usr/bin/env bash
# Builds and runs the tests. Usage: scripts/test.sh [normal|sanitize]
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
mode=${1:-normal}
case "$mode" in
  normal) dir=build; opts=() ;;
  sanitize) dir=build-sanitize; opts=(-DQUADRELL_SANITIZE=ON -DQUADRELL_BENCH=OFF) ;;
  *) echo "usage: scripts/test.sh [normal|sanitize]" >&2; exit 2 ;;
esac
# fontconfig's own configuration allocations are not leaks of ours.
export LSAN_OPTIONS="suppressions=$PWD/tests/lsan.supp${LSAN_OPTIONS:+:$LSAN_OPTIONS}"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1${UBSAN_OPTIONS:+:$UBSAN_OPTIONS}"
cmake -S . -B "$dir" -G Ninja "${opts[@]}" >/dev/null
cmake --build "$dir" -j"$(nproc)"
ctest --test-dir "$dir" --output-on-failure -j"$(nproc)" --timeout 300
