#!/usr/bin/env bash
# Builds everything and runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/deps.sh --test
cmake --preset default >/dev/null
cmake --build --preset default -j"$(nproc)"
ctest --preset default
