#!/usr/bin/env bash
# Builds the fuzz targets with clang (libFuzzer, AddressSanitizer, UBSan) and runs each for a bounded time.
# usage: scripts/fuzz.sh [SECONDS]   (default 60); FUZZ_BUILD_DIR sets the build folder (default build-fuzz).
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
dir=${FUZZ_BUILD_DIR:-build-fuzz}
bash scripts/deps.sh
CC=clang CXX=clang++ cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_CXX_FLAGS="-fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer" \
  -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=address,undefined" >/dev/null
cmake --build "$dir" -j"$(nproc)" --target fuzz_datagram >/dev/null
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp fuzz/corpus/datagram/* "$work"/
export ASAN_OPTIONS=detect_leaks=0:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
"$dir/bin/fuzz_datagram" -max_total_time="$seconds" -max_len=8192 -timeout=10 -print_final_stats=1 \
  -dict=fuzz/datagram.dict -artifact_prefix="$dir/" "$work" 2>&1 | tail -n 25
echo "fuzz_datagram: no crash in ${seconds}s"
