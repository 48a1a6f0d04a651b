#!/usr/bin/env bash
# Runs a Windows program in a wine prefix of its own (created on first use), with a wineserver and
# services of its own that take the caller's locale: for a test under a locale other than the session's.
# Wine keeps one set of regional settings per prefix and rewrites it from the locale of any process that
# starts under another one, so only a prefix where every process shares the locale gives a fixed world.
# Runs inside scripts/wine-session.sh (its display, network and compiled locales).
#   wine-run-alone.sh <build folder> <prefix folder name> <program.exe> [arguments...]
set -euo pipefail
source "$(dirname "$0")/wine-env.sh"
if [[ $# -lt 3 ]]; then
    echo "usage: $0 <build folder> <prefix folder name> <program.exe> [arguments...]" >&2
    exit 2
fi
wenlo_wine_env "$1" "$2"
shift 2

log="$(mktemp)"
cleanup() {
    "$WENLO_WINESERVER" -k >/dev/null 2>&1 || true
    rm -f "$log"
}
trap cleanup EXIT
wenlo_wine_boot "$log"

set +e
"$WENLO_WINE" "$@"
rc=$?
set -e
exit $rc
