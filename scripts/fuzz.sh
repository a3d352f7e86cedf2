#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs them from the kept corpus
# (fuzz/corpus/TARGET) and the seeds (fuzz/seeds/TARGET), then prints each target's
# executions per second, executions and coverage.
#
# Usage: scripts/fuzz.sh [SECONDS]       each target for SECONDS (default 30), in turn
#        scripts/fuzz.sh --runs N        each target for N executions, in turn (CI)
#        scripts/fuzz.sh --long MINUTES  every target at once for MINUTES; what the runs
#                                        found is then merged into fuzz/corpus/TARGET
#                                        (minimised: only inputs that add coverage stay,
#                                        at most a few hundred files)
#
# A finding stops no other target. The input that broke a target is kept as
# build-fuzz/findings/TARGET-crash-... (or -leak-, -timeout-, -oom-), and
# the script fails at the end. Replay one with: build-fuzz/bin/fuzz_TARGET FILE
set -euo pipefail
cd "$(dirname "$0")/.."

mode=time
amount=30
case "${1:-}" in
  --runs) mode=runs; amount=${2:?"--runs needs a number of executions"} ;;
  --long) mode=long; amount=${2:?"--long needs a number of minutes"} ;;
  '') ;;
  *[!0-9]*) echo "usage: $0 [SECONDS] | --runs N | --long MINUTES" >&2; exit 2 ;;
  *) amount=$1 ;;
esac
[[ "$amount" =~ ^[0-9]+$ ]] || { echo "not a number: $amount" >&2; exit 2; }

scripts/deps.sh
dir=build-fuzz
CC=clang CXX=clang++ cmake -S . -B "$dir" -G Ninja -DQUADRELL_FUZZ=ON -DQUADRELL_TESTS=OFF -DQUADRELL_BENCH=OFF >/dev/null
cmake --build "$dir" -j"$(nproc)"

export LSAN_OPTIONS="suppressions=$PWD/tests/lsan.supp${LSAN_OPTIONS:+:$LSAN_OPTIONS}"
# The targets keep their roots here (memory-backed when the machine has it); removed at the end.
shm=/dev/shm
[ -d "$shm" ] && [ -w "$shm" ] || shm=${TMPDIR:-/tmp}
TMPDIR=$(mktemp -d "$shm/quadrell-fuzz.XXXXXX")
export TMPDIR
trap 'rm -rf "$TMPDIR"' EXIT

findings=$dir/findings
mkdir -p "$findings"

# The largest input each target is given: what its format needs, no more.
max_len() {
  case "$1" in
    cfg_store | section_readers) echo 8192 ;;  # the 1364-byte header and a description's sections
    pdd_reader) echo 4096 ;;                   # dozens of lines, over the reader's 2 KB buffer
    fax_addrbook) echo 7168 ;;                 # the header and eight records
    spool_records) echo 16384 ;;               # a whole device-record image as a raw record
    document_reader) echo 8192 ;;              # a page of a few dozen operations with clip paths
    raster_rows) echo 8192 ;;                  # rows of a few thousand bytes, or codes of 64 lines
    *) echo 4096 ;;
  esac
}

# libFuzzer's options for target $1, its corpus folders after the one it adds to ($2).
args_for() {
  local name=$1 work=$2
  local a=(-max_len="$(max_len "$name")" -timeout=10 -print_final_stats=1 -artifact_prefix="$findings/$name-")
  [ -f "fuzz/$name.dict" ] && a+=(-dict="fuzz/$name.dict")
  a+=("$work")
  [ -d "fuzz/corpus/$name" ] && a+=("fuzz/corpus/$name")
  [ -d "fuzz/seeds/$name" ] && a+=("fuzz/seeds/$name")
  printf '%s\n' "${a[@]}"
}

now() { date +%s.%N; }

# One line of the summary from a run's log and its start and end times: executions per
# second, executions, edges, features, and whether the run found something.
summary() {
  local name=$1 log=$2 rc=$3 start=$4 end=$5
  local eps runs cov ft result=ok
  runs=$(awk '/stat::number_of_executed_units:/ {print $2}' "$log" | tail -n 1)
  eps=$(awk -v n="${runs:-0}" -v s="$start" -v e="$end" 'BEGIN { if (e > s) printf "%d", n / (e - s) }')
  cov=$(grep -o 'cov: [0-9]*' "$log" | tail -n 1 | cut -d' ' -f2)
  ft=$(grep -o 'ft: [0-9]*' "$log" | tail -n 1 | cut -d' ' -f2)
  if [ "$rc" -ne 0 ]; then
    result="FOUND: $(grep -o "Test unit written to .*" "$log" | tail -n 1 | sed 's/Test unit written to //')"
  fi
  printf '%-18s %8s %12s %7s %9s  %s\n' "$name" "${eps:--}" "${runs:--}" "${cov:--}" "${ft:--}" "$result"
}

targets=()
for f in "$dir"/bin/fuzz_*; do
  [ -x "$f" ] && targets+=("$(basename "$f")")
done
[ ${#targets[@]} -gt 0 ] || { echo "no fuzz targets built" >&2; exit 1; }

failed=0
lines=()
if [ "$mode" = long ]; then
  run_dir=$dir/long
  rm -rf "$run_dir"
  mkdir -p "$run_dir"
  echo "== every target for $amount minutes, at once (logs in $run_dir)"
  pids=()
  start=$(now)
  for t in "${targets[@]}"; do
    name=${t#fuzz_}
    mkdir -p "$run_dir/$name"
    mapfile -t a < <(args_for "$name" "$run_dir/$name")
    "$dir/bin/$t" -max_total_time=$((amount * 60)) "${a[@]}" >"$run_dir/$name.log" 2>&1 &
    pids+=($!)
  done
  for i in "${!targets[@]}"; do
    rc=0
    wait "${pids[$i]}" || rc=$?
    name=${targets[$i]#fuzz_}
    [ "$rc" -eq 0 ] || failed=1
    lines+=("$(summary "$name" "$run_dir/$name.log" "$rc" "$start" "$(stat -c %Y "$run_dir/$name.log")")")
  done
  echo "== merging what was found into fuzz/corpus/"
  # Inputs that add coverage stay; when that keeps more than a reviewable number of
  # files, only those that add edges (hit counts aside) stay.
  cap=300
  merge() {
    local t=$1 out=$2 log=$3
    shift 3
    rm -rf "$out"
    mkdir -p "$out"
    "$dir/bin/$t" -merge=1 -max_len="$(max_len "${t#fuzz_}")" -artifact_prefix="$findings/${t#fuzz_}-" \
      "$@" "$out" "${inputs[@]}" >"$log" 2>&1
  }
  for t in "${targets[@]}"; do
    name=${t#fuzz_}
    merged=$run_dir/$name.merged
    mkdir -p "fuzz/corpus/$name"
    before=$(find "fuzz/corpus/$name" -type f | wc -l)
    inputs=("fuzz/corpus/$name" "$run_dir/$name")
    [ -d "fuzz/seeds/$name" ] && inputs+=("fuzz/seeds/$name")
    ok=1
    merge "$t" "$merged" "$run_dir/$name.merge.log" || ok=0
    if [ "$ok" -eq 1 ] && [ "$(find "$merged" -type f | wc -l)" -gt "$cap" ]; then
      merge "$t" "$merged" "$run_dir/$name.merge.log" -use_counters=0 || ok=0
    fi
    if [ "$ok" -eq 1 ]; then
      rm -rf "fuzz/corpus/$name"
      mv "$merged" "fuzz/corpus/$name"
      echo "$name: $before -> $(find "fuzz/corpus/$name" -type f | wc -l) files"
    else
      failed=1
      echo "$name: merge failed, corpus left as it was (see $run_dir/$name.merge.log)"
    fi
  done
else
  for t in "${targets[@]}"; do
    name=${t#fuzz_}
    work=$dir/corpus/$name
    mkdir -p "$work"
    log=$dir/$name.log
    if [ "$mode" = runs ]; then
      limit=(-runs="$amount")
      echo "== $t ($amount executions)"
    else
      limit=(-max_total_time="$amount")
      echo "== $t (${amount}s)"
    fi
    mapfile -t a < <(args_for "$name" "$work")
    rc=0
    start=$(now)
    "$dir/bin/$t" "${limit[@]}" "${a[@]}" >"$log" 2>&1 || rc=$?
    end=$(now)
    grep -E '^#[0-9]+[[:space:]]+(INITED|DONE)|ERROR|SUMMARY' "$log" | tail -n 4 || true
    [ "$rc" -eq 0 ] || failed=1
    lines+=("$(summary "$name" "$log" "$rc" "$start" "$end")")
  done
fi

echo
printf '%-18s %8s %12s %7s %9s  %s\n' target exec/s executions edges features result
printf '%s\n' "${lines[@]}"
if [ "$failed" -ne 0 ]; then
  echo "a target found a fault; replay its input with $dir/bin/fuzz_TARGET FILE" >&2
  exit 1
fi
