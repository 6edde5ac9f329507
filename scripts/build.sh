#!/usr/bin/env bash
# Configures and builds into build/ (or build-sanitize/ with --sanitize).
set -euo pipefail
cd "$(dirname "$0")/.."
dir=build; extra=()
# ccache, where installed, makes rebuilds in several checkouts of the tree cheap.
if command -v ccache >/dev/null; then
  extra+=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
  export CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=1
fi
if [ "${1:-}" = "--sanitize" ]; then dir=build-sanitize; extra+=(-DPARLOUR_SANITIZE=ON); fi
cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo "${extra[@]}" >/dev/null
# One build: the full output goes to $dir/build.log, errors and warnings to the screen, and a
# failed build fails the script (pipefail).
cmake --build "$dir" -j"$(nproc)" 2>&1 | tee "$dir/build.log" | { grep -E 'error|warning|Error' >&2 || true; }
echo "$dir"
