#!/usr/bin/env bash
# Builds the programs and sets up the demo parlour on the embedded SQLite database.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh
bash scripts/build.sh >/dev/null
mkdir -p demo
build/bin/parlour-db init demo/parlour.db --demo
