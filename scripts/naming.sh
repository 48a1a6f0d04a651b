#!/usr/bin/env bash
# Checks the naming rule of docs/layout.md over the product sources with clang-tidy's
# readability-identifier-naming (.clang-tidy): fails, naming each breach, when one is found.
#   scripts/naming.sh <build folder> [files...]
# The build folder's compile_commands.json gives each file's flags; without files, every product source
# that the build compiles is checked. A MinGW-w64 build's files are read as the cross compiler reads them.
set -euo pipefail
cd "$(dirname "$0")/.."
build="${1:?usage: scripts/naming.sh <build folder> [files...]}"
shift
tidy="${CLANG_TIDY:-clang-tidy-14}"
command -v "$tidy" >/dev/null || tidy=clang-tidy

if (($#)); then
    files=("$@")
else
    # The product's own sources among those the build compiles (tests, benchmarks and fuzz targets aside).
    mapfile -t files < <(python3 - "$build/compile_commands.json" "$PWD" <<'PY'
import json, os, sys
root = sys.argv[2] + "/"
folders = ("core/", "log/", "inspect/", "ui/", "frontends/", "platform/", "iphlpapi/")
seen = set()
for entry in json.load(open(sys.argv[1])):
    path = os.path.normpath(os.path.join(entry["directory"], entry["file"]))
    if path.startswith(root) and path[len(root):].startswith(folders) and path not in seen:
        seen.add(path)
        print(path[len(root):])
PY
)
fi

extra=()
compiler="$(grep -o '"command": "[^ ]*' "$build/compile_commands.json" | head -n1 | cut -d'"' -f4 || true)"
if [[ "$compiler" == *mingw32* ]]; then
    # clang-tidy's driver takes the target from the compiler's name but not MinGW's C++ headers: hand it
    # the cross compiler's search list, less GCC's own headers (clang brings its own).
    triple="$(basename "$compiler")"
    triple="${triple%%-g++*}"
    extra+=("--extra-arg=--target=$triple")
    while read -r dir; do
        extra+=("--extra-arg=-isystem$dir")
    done < <(echo | "$compiler" -E -x c++ - -v 2>&1 | sed -n '/#include <...> search starts/,/End of search/{/^ /p}' |
        grep -v -E '/include(-fixed)?$' || true
        echo "/usr/$triple/include")
fi

# Two files at a time; each prints its breaches, and any breach fails the check.
printf '%s\n' "${files[@]}" |
    xargs -P2 -I{} "$tidy" -p "$build" --quiet "${extra[@]}" {} 2>/dev/null >"${TMPDIR:-/tmp}/naming.$$" || true
if grep -qE '(warning|error):' "${TMPDIR:-/tmp}/naming.$$"; then
    cat "${TMPDIR:-/tmp}/naming.$$"
    rm -f "${TMPDIR:-/tmp}/naming.$$"
    echo "naming: the rule of docs/layout.md is broken above" >&2
    exit 1
fi
rm -f "${TMPDIR:-/tmp}/naming.$$"
echo "naming: ${#files[@]} files follow the rule"
