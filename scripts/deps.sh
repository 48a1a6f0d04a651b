#!/usr/bin/env bash
# Installs what Wenlo needs to build (and, with --test, to test) on Debian 12, when it is missing.
set -euo pipefail

packages=(build-essential cmake pkg-config qt6-base-dev qt6-base-dev-tools qt6-wayland libgl-dev
          libcanberra-dev libbenchmark-dev fonts-wine)
if [[ "${1:-}" == "--test" ]]; then
    packages+=(iproute2 util-linux dbus-daemon libdbus-1-3 clang libclang-rt-14-dev valgrind locales googletest
              g++-mingw-w64-x86-64-posix)
fi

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
