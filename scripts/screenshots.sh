#!/usr/bin/env bash
# Regenerates the pictures of docs/operator-guide.md: every main window and dialog of Roomlink and
# Textpost, rendered by the programs' own code under the offscreen platform from a demo parlour,
# with the Chinese fonts of fonts-noto-cjk.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh
dir=$(bash scripts/build.sh screenshots | tail -n 1)
mkdir -p docs/images
rm -f docs/images/*.png
QT_QPA_PLATFORM=offscreen "$dir/bin/screenshots" docs/images
