#!/usr/bin/env bash
# The main job: build, then take the sample printer description as far as the system
# goes today (compile it into its compiled configuration and list what it holds).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
cmake -S . -B build -G Ninja >/dev/null
cmake --build build -j"$(nproc)"
mkdir -p out
export QUADRELL_ROOT="$PWD/out/root"
build/bin/quadrell compile build/samples/qlx600.pdd -o out/qlx600.bdd
build/bin/quadrell show out/qlx600.bdd > out/qlx600.txt
echo "compiled configuration: out/qlx600.bdd; what it holds: out/qlx600.txt"
