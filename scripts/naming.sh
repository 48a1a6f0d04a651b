#!/usr/bin/env bash
# Checks the naming rule of docs/layout.md over the product sources with clang-tidy's
# readability-identifier-naming (.clang-tidy): fails, naming each breach, when one is found.
#   scripts/naming.sh <build folder> [files...]
# The build folder's compile_commands.json gives each file's flags; without files, every product source
# that the build compiles is checked (in a MinGW-w64 build, those of the Windows folders alone, which no
# Linux build compiles: the host build checks the rest). A MinGW-w64 build's files are read as the cross
# compiler reads them.
#
# Before any product file, a planted breach (tests/fixtures/naming/planted_breach.cpp) goes through the
# same check and must be reported: a check that reports nothing on it checks nothing, and fails.
# A file that passed is remembered in a cache (WENLO_NAMING_CACHE, by default
# ${XDG_CACHE_HOME:-~/.cache}/wenlo/naming), keyed by everything its verdict depends on: clang-tidy's
# version, .clang-tidy, the file's compile command (with the source and build folders written as
# placeholders, so that another clone in another folder finds the same keys), the file's text and the
# text of every header of the product and of the build. Only passes are kept; a breach is looked for again
# on every run.
set -euo pipefail
cd "$(dirname "$0")/.."
build="${1:?usage: scripts/naming.sh <build folder> [files...]}"
shift
tidy="${CLANG_TIDY:-clang-tidy-14}"
command -v "$tidy" >/dev/null || tidy=clang-tidy
cache="${WENLO_NAMING_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/wenlo/naming}"
[[ -f "$build/compile_commands.json" ]] || { echo "naming: no $build/compile_commands.json" >&2; exit 1; }
build="$(cd "$build" && pwd)"

extra=()
compiler="$(grep -o '"command": "[^ ]*' "$build/compile_commands.json" | head -n1 | cut -d'"' -f4 || true)"
cross=false
if [[ "$compiler" == *mingw32* ]]; then
    cross=true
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

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

# One line per file to check: its cache key, then its path. Explicit files are checked as given; without
# them, the product's own sources among those the build compiles (tests, benchmarks and fuzz targets aside).
python3 - "$build" "$PWD" "$cross" "$("$tidy" --version)" "${extra[@]}" -- "$@" >"$work/files" <<'PY'
import hashlib, json, os, sys
build, root, cross, version = sys.argv[1:5]
rest = sys.argv[5:]
extra, given = rest[:rest.index("--")], rest[rest.index("--") + 1:]
folders = ("core/", "log/", "inspect/", "ui/", "frontends/", "platform/", "iphlpapi/")
if cross == "true":
    folders = ("frontends/win32/", "platform/win32/")

def relocatable(text):
    return text.replace(build, "<build>").replace(root, "<source>")

def digest(path):
    with open(path, "rb") as f:
        return hashlib.sha256(f.read()).hexdigest()

commands = {}
for entry in json.load(open(os.path.join(build, "compile_commands.json"))):
    path = os.path.normpath(os.path.join(entry["directory"], entry["file"]))
    commands.setdefault(path, relocatable(entry.get("command") or " ".join(entry.get("arguments", []))))

# The product's headers, and those the build generates for it (its "generated" folders; the build's
# test folders, where other tests make whole builds of their own, aside).
headers = hashlib.sha256()
for top in [os.path.join(root, f.rstrip("/")) for f in ("core/", "log/", "inspect/", "ui/", "frontends/",
                                                         "platform/", "iphlpapi/")] + [build]:
    for folder, subfolders, names in os.walk(top):
        subfolders[:] = sorted(d for d in subfolders if d not in ("tests", "CMakeFiles", "Testing", "_CPack_Packages"))
        if top == build and "/generated" not in folder[len(build):]:
            continue
        for name in sorted(names):
            if name.endswith((".h", ".hpp", ".h.in")):
                path = os.path.join(folder, name)
                headers.update(relocatable(path).encode() + b"\0" + digest(path).encode())
common = hashlib.sha256("\0".join([version, relocatable(" ".join(extra)), digest(os.path.join(root, ".clang-tidy")),
                                   headers.hexdigest()]).encode()).hexdigest()

if given:
    files = given
else:
    files = sorted(p[len(root) + 1:] for p in commands
                   if p.startswith(root + "/") and p[len(root) + 1:].startswith(folders))
for f in files:
    path = os.path.normpath(os.path.join(root, f))
    key = hashlib.sha256("\0".join([common, commands.get(path, ""), relocatable(path), digest(path)]).encode())
    print(key.hexdigest() + " " + f)
PY
total="$(wc -l <"$work/files")"
if ((total == 0)); then
    echo "naming: no files to check (does $build compile any product source?)" >&2
    exit 1
fi

# Checks one file: its breaches (or clang-tidy's failure) go to <work>/<n>.out; a pass is remembered.
check() {
    local key="$1" file="$2" out
    out="$work/$(basename "$file").$key.out"
    if "$tidy" -p "$build" --quiet "${extra[@]}" "$file" >"$out" 2>"$out.err" &&
        ! grep -qE '(warning|error):' "$out"; then
        rm -f "$out" "$out.err"
        [[ "$key" == - ]] || { mkdir -p "$cache" && : >"$cache/$key"; }
    else
        [[ -s "$out" ]] || cat "$out.err" >>"$out"
        rm -f "$out.err"
    fi
}

# The planted breach first: it must be reported.
check - tests/fixtures/naming/planted_breach.cpp
if ! grep -q "planted_Breach" "$work"/planted_breach.cpp.-.out 2>/dev/null; then
    cat "$work"/planted_breach.cpp.-.out 2>/dev/null || true
    echo "naming: clang-tidy did not report the planted breach (tests/fixtures/naming/planted_breach.cpp): the check does not work" >&2
    exit 1
fi
rm -f "$work"/planted_breach.cpp.-.out

# The files whose verdict is not in the cache, two at a time.
: >"$work/todo"
while read -r key file; do
    if [[ -e "$cache/$key" ]]; then
        touch "$cache/$key"
    else
        echo "$key $file" >>"$work/todo"
    fi
done <"$work/files"
checked="$(wc -l <"$work/todo")"
export -f check
export tidy build work cache
export extra_args="${extra[*]}"
# (An array does not pass to the children: the extra arguments have no spaces in them.)
xargs -P2 -L1 bash -c 'extra=($extra_args); check "$0" "$1"' <"$work/todo"

if compgen -G "$work/*.out" >/dev/null; then
    cat "$work"/*.out
    echo "naming: the rule of docs/layout.md is broken above" >&2
    exit 1
fi
# Old verdicts that no run has used for a month go.
find "$cache" -type f -mtime +30 -delete 2>/dev/null || true
echo "naming: $total files follow the rule ($checked checked by clang-tidy, $((total - checked)) known from the cache)"
