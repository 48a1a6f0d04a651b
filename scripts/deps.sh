#!/usr/bin/env bash
# Installs what Wenlo needs to build (and, with --test, to test) on Debian 12, when it is missing.
#   --windows  only what the Windows program's cross builds need (the windows-x64 and windows-x86 presets):
#              the MinGW-w64 compilers (the POSIX-threads ones alone, not the metapackages, which also
#              bring the win32-threads ones) and wine64 to run the x64 build's tests
#   --test     everything for scripts/test.sh, the Windows part included
set -euo pipefail

# The Windows program's cross builds (the windows-x64 and windows-x86 presets) and wine64 for their tests.
windows=(g++-mingw-w64-x86-64-posix g++-mingw-w64-i686-posix wine64 wine fonts-wine xvfb xauth googletest
         iproute2 util-linux cmake make)
# The Linux program. The default build also configures the tests, so GoogleTest's sources are needed too.
linux=(build-essential cmake pkg-config qt6-base-dev qt6-base-dev-tools qt6-wayland libgl-dev
       libcanberra-dev libpng-dev libbenchmark-dev fonts-wine librsvg2-bin dpkg-dev file googletest)
# The tests: namespaces, the sound library's PulseAudio backend (the beep against a sound server that never
# answers), the bus (and libdbus's header for the stand-in NetworkManager), JSON, the sanitizer and fuzz builds,
# locales, the desktop files' validators and the accessibility tree of the program on a private X server, Debian's
# package checker.
testing=(iproute2 util-linux dbus-daemon libdbus-1-3 libdbus-1-dev nlohmann-json3-dev clang libclang-rt-14-dev
         valgrind locales libcanberra-pulse desktop-file-utils appstream lintian xvfb x11-utils at-spi2-core
         python3-pyatspi)

case "${1:-}" in
--windows) packages=("${windows[@]}") ;;
--test) packages=("${linux[@]}" "${testing[@]}" "${windows[@]}") ;;
*) packages=("${linux[@]}") ;;
esac

missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[[ ${#missing[@]} -eq 0 ]] && exit 0

echo "Installing: ${missing[*]}"
sudo=""
[[ $(id -u) -ne 0 ]] && sudo="sudo"
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -qq
$sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
