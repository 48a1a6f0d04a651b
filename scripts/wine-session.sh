#!/usr/bin/env bash
# Runs a command (normally ctest) inside one wine session for a Windows build folder:
#  - where the machine allows it (root), a private network namespace with one adapter, wenlo0 with
#    10.77.0.5/24 and a default route through 10.77.0.1, so that every test sees the same network;
#    WENLO_WINE_ADDRESS then names the address for the tests; and a host name of its own outside ASCII,
#    "büro-pc" (WENLO_WINE_HOSTNAME);
#  - where wine's 32-bit side is installed but the kernel runs no 32-bit programs, its loader under
#    qemu-i386's emulation, put in place in the session's own mount namespace alone (wenlo_wine32_loader in
#    scripts/wine-env.sh; WENLO_WINE32=emulated chooses it anywhere); WENLO_WINE32_MODE then says how
#    32-bit programs run in the session: native, emulated, or none when no 32-bit wine is installed;
#  - a private X server (Xvfb) for the windows, on a display of its own;
#  - the build folder's wine prefix (created on first use) with wine's Tahoma and wine-drawn frames;
#  - wineserver and wine's services started before the command, with their output sent away (else they
#    would hold the first test's output open), and stopped after it;
#  - a recording xdg-open first on PATH, so that an address the program opens (wine hands it to xdg-open)
#    reaches no browser: each call's arguments become a line of the file WENLO_WINE_OPENED names.
#   scripts/wine-session.sh <build folder> <command> [arguments...]
# The script runs itself again inside the new namespace, with --configure-network first: only then does it
# set up the adapter, and only in a namespace of its own (not its parent's, and holding no adapter but
# loopback); anywhere else it refuses.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
source "$here/wine-env.sh"

configure_network=false
if [[ "${1:-}" == "--configure-network" ]]; then
    configure_network=true
    shift
fi
if [[ $# -lt 2 ]]; then
    echo "usage: $0 <build folder> <command> [arguments...]" >&2
    exit 2
fi
build="$1"
shift
mkdir -p "$build"

# Whatever was started is stopped on the way out, also when a step below fails.
work=""
xvfb_pid=""
peer_holder=""
cleanup() {
    [[ -n "${WENLO_WINESERVER:-}" ]] && "$WENLO_WINESERVER" -k >/dev/null 2>&1 || true
    [[ -n "$xvfb_pid" ]] && kill "$xvfb_pid" 2>/dev/null || true
    [[ -n "$peer_holder" ]] && kill "$peer_holder" 2>/dev/null || true
    wait 2>/dev/null || true
    [[ -n "$work" ]] && rm -rf "$work"
}
trap cleanup EXIT

# Enter a private network namespace first, so that wine reads its adapters there (and a mount namespace,
# for the emulated 32-bit loader; its mounts are private to it).
if ! $configure_network; then
    if [[ $(id -u) -eq 0 ]] && command -v ip >/dev/null && unshare --net --uts --mount true 2>/dev/null; then
        exec unshare --net --uts --mount "$0" --configure-network "$build" "$@"
    fi
    echo "wine-session: no private network namespace here (needs root and iproute2); the session uses the host's network" >&2
    unset WENLO_WINE_ADDRESS
else
    # Only a namespace made for this session: another than the parent's, with nothing in it but loopback.
    own_ns="$(readlink /proc/$$/ns/net)"
    if [[ "$own_ns" == "$(readlink "/proc/$PPID/ns/net")" ]]; then
        echo "wine-session: --configure-network outside a network namespace of its own; the network is left alone" >&2
        exit 1
    fi
    if [[ "$(ip -o link show | awk -F': ' '{print $2}')" != "lo" ]]; then
        echo "wine-session: --configure-network in a namespace that already has adapters; the network is left alone" >&2
        exit 1
    fi
    # The peer of the veth pair lives in a namespace of its own, held by a sleeping process, so that
    # the session's namespace has exactly one adapter besides loopback.
    unshare --net sleep infinity </dev/null >/dev/null 2>&1 &
    peer_holder=$!
    # Until the holder has entered its namespace, its namespace is still ours: wait for that state, and
    # give up with a message (never go on with both ends of the pair here) if it cannot get there.
    holder_ns=""
    for _ in $(seq 3000); do
        holder_ns="$(readlink "/proc/$peer_holder/ns/net" 2>/dev/null || true)"
        [[ -n "$holder_ns" && "$holder_ns" != "$own_ns" ]] && break
        kill -0 "$peer_holder" 2>/dev/null || break
        sleep 0.02
    done
    if [[ -z "$holder_ns" || "$holder_ns" == "$own_ns" ]]; then
        echo "wine-session: the veth peer's namespace did not come up" >&2
        exit 1
    fi
    ip link set lo up
    # A computer name outside ASCII (UTF-8, as Linux keeps it), in the session's own host-name namespace.
    export WENLO_WINE_HOSTNAME="büro-pc"
    printf %s "$WENLO_WINE_HOSTNAME" >/proc/sys/kernel/hostname
    ip link add wenlo0 address 02:00:00:77:00:05 type veth peer name wenlo1 netns "/proc/$peer_holder/ns/net"
    nsenter --net="/proc/$peer_holder/ns/net" ip link set wenlo1 up
    ip addr add 10.77.0.5/24 dev wenlo0
    ip link set wenlo0 up
    ip route add default via 10.77.0.1
    # The kernel marks the adapter running (operational state UP) a moment after the command returns:
    # wait for that state, so that the program does not see an adapter that is up but not yet running.
    for _ in $(seq 3000); do
        [[ "$(ip -o link show wenlo0)" == *" state UP "* ]] && break
        sleep 0.02
    done
    if [[ "$(ip -o link show wenlo0)" != *" state UP "* ]]; then
        echo "wine-session: wenlo0 did not become operational: $(ip -o link show wenlo0)" >&2
        exit 1
    fi
    export WENLO_WINE_ADDRESS=10.77.0.5
fi

wenlo_wine_env "$build"
work="$(mktemp -d)"
if ! wenlo_wine32_loader "$work"; then
    echo "wine-session: 32-bit Windows programs cannot run in this session" >&2
fi

mkdir -p "$work/bin"
export WENLO_WINE_OPENED="$work/opened.txt"
: >"$WENLO_WINE_OPENED"
cat >"$work/bin/xdg-open" <<'RECORDER'
#!/bin/sh
echo "$*" >>"$WENLO_WINE_OPENED"
RECORDER
chmod +x "$work/bin/xdg-open"
export PATH="$work/bin:$PATH"

# Wine takes the user's locale from the environment, and its regional settings from the C library's locale
# of that name: the tests run under US English and German, compiled here into the build folder so that the
# session does not depend on which locales the machine has generated.
locales="$(cd "$build" && pwd)/locales"
for name in en_US de_DE; do
    if [[ ! -d "$locales/$name.UTF-8" ]]; then
        mkdir -p "$locales"
        localedef -i "$name" -f UTF-8 "$locales/$name.UTF-8" ||
            { echo "wine-session: could not compile the locale $name.UTF-8 (package locales)" >&2; exit 1; }
    fi
done
export LOCPATH="$locales"
# The session's user reads US English, wine's services included. Wine keeps one set of regional settings
# per prefix and rewrites it from the locale of every process that starts under another one (a service
# restarted on demand as well), so a test under another locale runs in a prefix of its own
# (scripts/wine-run-alone.sh).
# (This shell itself keeps the machine's locales, which may lack it: its warning is not wanted.)
export LC_ALL=en_US.UTF-8 2>/dev/null

# The X server tells the display it took once it accepts clients.
Xvfb -displayfd 9 -nolisten tcp -screen 0 1280x1024x24 9>"$work/display" </dev/null >/dev/null 2>&1 &
xvfb_pid=$!
for _ in $(seq 300); do
    [[ -s "$work/display" ]] && break
    kill -0 "$xvfb_pid" 2>/dev/null || { echo "wine-session: Xvfb did not start" >&2; exit 1; }
    sleep 0.1
done
[[ -s "$work/display" ]] || { echo "wine-session: Xvfb gave no display" >&2; exit 1; }
export DISPLAY=":$(head -n1 "$work/display")"

wenlo_wine_boot "$work/wineboot.log"
# Wine's own Tahoma, where its font search finds it.
fonts="$WINEPREFIX/drive_c/windows/Fonts"
mkdir -p "$fonts"
for f in tahoma.ttf tahomabd.ttf marlett.ttf; do
    if [[ -f "/usr/share/wine/fonts/$f" ]]; then
        ln -sf "/usr/share/wine/fonts/$f" "$fonts/$f"
    else
        echo "wine-session: /usr/share/wine/fonts/$f is missing (package fonts-wine)" >&2
    fi
done

set +e
"$@"
rc=$?
set -e
exit $rc
