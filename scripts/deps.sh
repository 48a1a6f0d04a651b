#!/usr/bin/env bash
# Installs what Wenlo needs to build (and, with --test, to test) on Debian 12, when it is missing.
#   --windows  only what the Windows program's cross builds need (the windows-x64 and windows-x86 presets):
#              the MinGW-w64 compilers (the POSIX-threads ones alone, not the metapackages, which also
#              bring the win32-threads ones), wine64 to run the x64 build's tests, and for the x86 build's
#              tests the 32-bit wine (wine32:i386, with the i386 architecture) and qemu-user 10 or later
#              from the release's backports suite (see below)
#   --test     everything for scripts/test.sh, the Windows part included
# Run again, it installs nothing and prints nothing.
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
# package checker, clang-tidy for the naming rule (scripts/naming.sh), the compiler cache that scripts/test.sh
# sets up for its builds, and the real DHCP server and clients the adapter report is held against
# (tests/iphlpapi/test_clients.py), each run there in namespaces of its own.
testing=(iproute2 util-linux dbus-daemon libdbus-1-3 libdbus-1-dev nlohmann-json3-dev clang libclang-rt-14-dev
         valgrind locales libcanberra-pulse desktop-file-utils appstream lintian xvfb x11-utils at-spi2-core
         python3-pyatspi clang-tidy-14 ccache
         python3 dnsmasq-base isc-dhcp-client network-manager dhcpcd-base systemd)
# Of those, the packages that bring a service: installed without starting it, and left disabled when this script
# installed them, so that the machine's own network is never handed to them.
services=(network-manager udev)

# The 32-bit Windows program's tests. Wine's 32-bit loader is an i386 program; where the kernel runs no
# 32-bit programs, scripts/wine-session.sh runs it under qemu-i386 (user-mode emulation). Debian 12's own
# qemu (7.2) cannot run wine (it does not honour MAP_FIXED_NOREPLACE, and wine reserves memory for ever),
# so qemu-user comes from the backports suite, 10 or later; nothing else is taken from that suite.
windows32=(wine32:i386)
qemu_package=qemu-user
qemu_least=1:10

case "${1:-}" in
--windows) packages=("${windows[@]}") with32=true ;;
--test) packages=("${linux[@]}" "${testing[@]}" "${windows[@]}") with32=true ;;
*) packages=("${linux[@]}") with32=false ;;
esac

installed() { dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q "install ok installed"; }

missing=()
for p in "${packages[@]}"; do
    installed "$p" || missing+=("$p")
done
qemu_missing=false
if $with32; then
    for p in "${windows32[@]}"; do
        installed "$p" || missing+=("$p")
    done
    version="$(dpkg-query -W -f='${Version}' "$qemu_package" 2>/dev/null || true)"
    if ! installed "$qemu_package" || ! dpkg --compare-versions "$version" ge "$qemu_least"; then
        qemu_missing=true
    fi
fi
[[ ${#missing[@]} -eq 0 ]] && ! $qemu_missing && exit 0

sudo=""
[[ $(id -u) -ne 0 ]] && sudo="sudo"
export DEBIAN_FRONTEND=noninteractive

if $with32; then
    # The i386 architecture, for wine32:i386 and the libraries it needs.
    if ! dpkg --print-foreign-architectures | grep -qx i386; then
        echo "Adding the i386 architecture (for wine32:i386)"
        $sudo dpkg --add-architecture i386
    fi
    # The backports suite of this release, from the same mirrors as the release itself, pinned so that
    # only qemu-user comes from it (when the machine lists the suite already, its sources are left alone).
    codename="$(. /etc/os-release && echo "${VERSION_CODENAME:?}")"
    backports="$codename-backports"
    targets="$(apt-get indextargets --format '$(TARGET_OF) $(RELEASE) $(REPO_URI)')"
    if ! grep -q "^deb $backports " <<<"$targets"; then
        uris="$(awk -v suite="$codename" '$1 == "deb" && $2 == suite {print $3}' <<<"$targets" | sort -u | tr '\n' ' ')"
        [[ -n "$uris" ]] || { echo "deps.sh: no apt source lists the suite $codename" >&2; exit 1; }
        echo "Adding the suite $backports (${uris% }), pinned to $qemu_package alone"
        {
            echo "# Added by Wenlo's scripts/deps.sh for $qemu_package alone (see /etc/apt/preferences.d/wenlo-backports)."
            echo "Types: deb"
            echo "URIs: ${uris% }"
            echo "Suites: $backports"
            echo "Components: main"
            if [[ -f /usr/share/keyrings/debian-archive-keyring.gpg ]]; then
                echo "Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg"
            fi
        } | $sudo tee /etc/apt/sources.list.d/wenlo-backports.sources >/dev/null
        # Only the first entry that names a package applies to it: qemu-user first, then every other one.
        $sudo tee /etc/apt/preferences.d/wenlo-backports >/dev/null <<PIN
# Added by Wenlo's scripts/deps.sh: of $backports, only $qemu_package is installed.
Package: $qemu_package
Pin: release n=$backports
Pin-Priority: 500

Package: *
Pin: release n=$backports
Pin-Priority: -1
PIN
    fi
    if $qemu_missing; then
        missing+=("$qemu_package/$backports")
    fi
fi

# The services' packages are new here when they are not installed yet (network-manager brings udev).
new_services=()
for p in "${services[@]}"; do
    installed "$p" || new_services+=("$p")
done
# While packages install, their scripts start no service: a policy that refuses every start, unless the
# machine has a policy of its own already.
policy=/usr/sbin/policy-rc.d
if [[ ${#new_services[@]} -gt 0 && ! -e $policy ]]; then
    printf '#!/bin/sh\n# Added by Wenlo'"'"'s scripts/deps.sh while it installs packages.\nexit 101\n' |
        $sudo tee "$policy" >/dev/null
    $sudo chmod 755 "$policy"
    trap '$sudo rm -f "$policy"' EXIT
fi

echo "Installing: ${missing[*]}"
$sudo apt-get update -qq
$sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null

# The services this script installed stay off at boot too (the tests start the programs themselves).
for p in "${new_services[@]}"; do
    installed "$p" || continue
    case "$p" in
    network-manager) units=(NetworkManager.service NetworkManager-wait-online.service NetworkManager-dispatcher.service) ;;
    udev) units=(systemd-udevd.service) ;;
    esac
    if command -v systemctl >/dev/null; then
        $sudo systemctl disable --quiet "${units[@]}" 2>/dev/null || true
    fi
    if [[ -e /etc/init.d/$p ]] && command -v update-rc.d >/dev/null; then
        $sudo update-rc.d "$p" disable >/dev/null 2>&1 || true
    fi
done
