#!/usr/bin/env bash
# The main job: build, then take the sample printers as far as the system goes today:
# install both into a fresh root as the spooler does, and show what their printer
# interface answers (device capabilities) and their default settings.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
cmake -S . -B build -G Ninja >/dev/null
cmake --build build -j"$(nproc)"
mkdir -p out
rm -rf out/root
export QUADRELL_ROOT="$PWD/out/root"
build/bin/quadrell install "Quadrell QLX 600" build/samples/qlx600.pdd --port "$PWD/out/qlx600.prn"
build/bin/quadrell install "Quadrell QCX 450" build/samples/qcx450.pdd --port "$PWD/out/qcx450.prn"
build/bin/quadrell list > out/printers.txt
for p in "QLX 600:qlx600" "QCX 450:qcx450"; do
  name="Quadrell ${p%%:*}" file="${p##*:}"
  build/bin/quadrell caps "$name" > "out/$file-caps.txt"
  build/bin/quadrell settings "$name" > "out/$file-settings.txt"
done
echo "installed printers: out/printers.txt; capabilities and settings: out/*-caps.txt, out/*-settings.txt"
