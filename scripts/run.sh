#!/usr/bin/env bash
# Builds Wenlo and starts it.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/deps.sh
cmake --preset default >/dev/null
cmake --build --preset default -j"$(nproc)" --target wenlo

if [[ -z "${DISPLAY:-}" && -z "${WAYLAND_DISPLAY:-}" ]]; then
    echo "Wenlo is built (build/bin/wenlo) but cannot start: it needs a graphical desktop, and no X11 or Wayland display was found." >&2
    exit 1
fi
exec build/bin/wenlo
