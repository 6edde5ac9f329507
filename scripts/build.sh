#!/usr/bin/env bash
# Configures and builds into build/ (or build-sanitize/ with --sanitize); with TARGET names, only those.
#   build.sh [--sanitize] [TARGET...]
set -euo pipefail
cd "$(dirname "$0")/.."
dir=build; extra=()
# ccache, where installed, makes rebuilds in several checkouts of the tree cheap.
if command -v ccache >/dev/null; then
  extra+=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
  export CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=1
fi
if [ "${1:-}" = "--sanitize" ]; then dir=build-sanitize; extra+=(-DPARLOUR_SANITIZE=ON); shift; fi
targets=()
[ $# -gt 0 ] && targets=(--target "$@")
cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo "${extra[@]}" >/dev/null
# One build: the full output goes to $dir/build.log; the build's percentage lines (shortened to the
# source file), errors and warnings to standard error, so a first build of several minutes is
# never silent; a failed build fails the script (pipefail).
[ -f "$dir/bin/roomlink" ] || echo "building into $dir/ (the first build takes several minutes)" >&2
cmake --build "$dir" -j"$(nproc)" "${targets[@]}" 2>&1 | tee "$dir/build.log" |
  { grep --line-buffered -E '^\[ *[0-9]+%\] (Building|Linking)|error|warning|Error' |
      sed -u -E 's#^(\[ *[0-9]+%\]) Building CXX object (.*)/CMakeFiles/[^/]*\.dir/(.*)\.o$#\1 \2/\3#' >&2 || true; }
echo "$dir"
