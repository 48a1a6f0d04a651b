#!/usr/bin/env bash
# Builds everything and runs every test: first the whole suite under AddressSanitizer and
# UndefinedBehaviorSanitizer, then each fuzz target for a short while, then the Windows program (the x64 and
# the x86 build, each with its tests under wine), then the main suite, whose summary ends the output.
#   WENLO_FUZZ_SECONDS  time for each fuzz target (default 20)
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/deps.sh --test
# One compiler cache for every build of the run (the sanitizer, fuzz, Windows and main builds, the README
# install test's build, the package's): a compile already paid for, in this run or an earlier one, is not
# paid again. It lies outside the clone, and paths below the clone are hashed relative to it, so that a
# fresh clone in another folder (as CI makes for each run) finds the objects of the one before.
export CMAKE_C_COMPILER_LAUNCHER=ccache CMAKE_CXX_COMPILER_LAUNCHER=ccache
export CCACHE_DIR="${CCACHE_DIR:-${XDG_CACHE_HOME:-$HOME/.cache}/wenlo/ccache}"
export CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=1
ccache --zero-stats >/dev/null
jobs="$(nproc)"
fuzz_seconds="${WENLO_FUZZ_SECONDS:-20}"
started=$SECONDS
# Scratch space for the whole run, removed however the run ends.
scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT

stage() { printf '\n==== %s (%ds so far)\n' "$1" $((SECONDS - started)); }

stage "Sanitizer build: the whole suite under ASan, UBSan and LSan"
cmake --preset asan >/dev/null
cmake --build --preset asan -j"$jobs"
# Leaks are reported for our code; the suppressions name third-party libraries only.
ASAN_OPTIONS="detect_leaks=1:strict_string_checks=1:detect_stack_use_after_return=1" \
LSAN_OPTIONS="suppressions=$PWD/tests/soak/lsan.supp:print_suppressions=0" \
UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1" \
    ctest --preset asan

stage "Fuzz targets, ${fuzz_seconds}s each"
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz -j"$jobs"
for target in adapters classify datetime leases; do
    work="$scratch/fuzz-$target"
    mkdir -p "$work"
    log="build-fuzz/fuzz/fuzz_${target}.log"
    inputs=("fuzz/corpus/$target")
    [[ -d "fuzz/regressions/$target" ]] && inputs+=("fuzz/regressions/$target")
    # New inputs go to a scratch folder; the seed corpus in the tree stays as it is.
    if build-fuzz/fuzz/fuzz_"$target" -max_total_time="$fuzz_seconds" -max_len=8192 -timeout=10 \
        -artifact_prefix="build-fuzz/fuzz/${target}-" "$work" "${inputs[@]}" >"$log" 2>&1; then
        echo "fuzz_$target: $(grep -E '^Done [0-9]+ runs' "$log" || echo done), no failure"
    else
        tail -n 40 "$log"
        echo "fuzz_$target FAILED; the input is kept as build-fuzz/fuzz/${target}-*" >&2
        exit 1
    fi
done

stage "Windows program: x64 and x86 builds, their tests under wine"
windows_started=$SECONDS
cmake --preset windows-x64 >/dev/null
cmake --build --preset windows-x64 -j"$jobs"
# One wine session (private X server, network namespace with one adapter) around the whole suite.
scripts/wine-session.sh build-windows-x64 ctest --preset windows-x64
x64_seconds=$((SECONDS - windows_started))
# The 32-bit program's suite in the same kind of session, in a 64-bit prefix; where the kernel runs no
# 32-bit programs, wine's 32-bit processes run under qemu-i386 (slower: the preset gives every test ten
# times its time-out).
cmake --preset windows-x86 >/dev/null
cmake --build --preset windows-x86 -j"$jobs"
scripts/wine-session.sh build-windows-x86 ctest --preset windows-x86
echo "Windows stage: $((SECONDS - windows_started))s (x64 ${x64_seconds}s, x86 $((SECONDS - windows_started - x64_seconds))s)"

stage "Main build and suite"
cmake --preset default >/dev/null
cmake --build --preset default -j"$jobs"
# The suite also builds the Debian package and checks it.
ctest --preset default
echo "Compiler cache ($CCACHE_DIR): $(ccache --print-stats | awk -F'\t' '$1 ~ /^(direct_cache_hit|preprocessed_cache_hit|cache_miss)$/ {printf "%s %s ", $1, $2}')"
packages=(build/packages/wenlo_*.deb)
[[ -e "${packages[0]}" ]] || { echo "no Debian package in build/packages" >&2; exit 1; }
echo "Debian package: ${packages[*]}"
