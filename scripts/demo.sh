#!/usr/bin/env bash
# The main job: build, install both sample printers into a fresh root as the spooler
# does, show what their printer interface answers (device capabilities) and their
# default settings, and print the sample documents (samples/documents/) to job files
# under out/jobs/. A job that fails is reported and makes the script fail; its job file
# is not written.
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

# The report is 2-up on duplex sheets with a tray change: the QLX 600 has both.
rm -rf out/jobs
mkdir -p out/jobs
failed=0
for job in "QLX 600:qlx600:letter" "QLX 600:qlx600:report-2up-duplex" "QLX 600:qlx600:handout-4up" \
           "QCX 450:qcx450:letter" "QCX 450:qcx450:handout-4up" \
           "QLX 600:qlx600:technical-drawing" "QLX 600:qlx600:chart-clipped" "QLX 600:qlx600:mix-modes" \
           "QCX 450:qcx450:technical-drawing" "QCX 450:qcx450:chart-clipped" "QCX 450:qcx450:mix-modes"; do
  IFS=: read -r model file doc <<< "$job"
  out="out/jobs/$file-$doc.prn"
  if build/bin/quadrell print "Quadrell $model" "samples/documents/$doc.json" -o "$PWD/$out"; then
    echo "printed samples/documents/$doc.json on Quadrell $model: $out"
  else
    echo "FAILED: samples/documents/$doc.json on Quadrell $model (no job file)" >&2
    failed=1
  fi
done
exit $failed
