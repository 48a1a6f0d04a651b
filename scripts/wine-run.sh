#!/usr/bin/env bash
# CMake's cross-compiling emulator for the Windows build: runs a Windows program under wine64 with the
# build folder's own prefix. Start the session first (scripts/wine-session.sh), so that wine's
# long-lived processes do not hold the test's output open.
#   wine-run.sh <build folder> <program.exe> [arguments...]
set -euo pipefail
source "$(dirname "$0")/wine-env.sh"
wenlo_wine_env "$1"
shift
exec "$WENLO_WINE" "$@"
