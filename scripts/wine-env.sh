# Sourced by the wine scripts: the environment of every wine run for one build folder.
#   wenlo_wine_env <build folder> [prefix folder name, default wineprefix]
# One prefix per build folder, no debug output, no Mono/Gecko installer dialogs, no menu entries in $HOME.
wenlo_wine_env() {
    local build
    build="$(cd "$1" && pwd)"
    export WINEPREFIX="$build/${2:-wineprefix}"
    export WINEARCH=win64
    export WINEDEBUG=-all
    # WENLO_WINE_DLL_OVERRIDES adds overrides of a test's own (wine takes them from the environment that
    # its first process was started with, not from a Windows environment block given to CreateProcess).
    export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d${WENLO_WINE_DLL_OVERRIDES:+;$WENLO_WINE_DLL_OVERRIDES}"
    WENLO_WINE=/usr/lib/wine/wine64
    WENLO_WINESERVER=/usr/lib/wine/wineserver64
}

# Starts the prefix's wineserver (kept alive until `wineserver -k`) and wine's services, creating the
# prefix on first use; their output goes to <log file>, never to the caller's (else they would hold it open).
#   wenlo_wine_boot <log file>
wenlo_wine_boot() {
    local log="$1"
    mkdir -p "$WINEPREFIX"
    "$WENLO_WINESERVER" -p </dev/null >/dev/null 2>&1
    if [[ ! -f "$WINEPREFIX/.wenlo-ready" ]]; then
        echo "wine: creating the prefix $WINEPREFIX" >&2
        "$WENLO_WINE" wineboot -i </dev/null >"$log" 2>&1 || { cat "$log" >&2; return 1; }
        # A program that crashes ends with a backtrace on its error output, without a dialog that would wait.
        "$WENLO_WINE" reg add 'HKCU\Software\Wine\WineDbg' /v ShowCrashDialog /t REG_DWORD /d 0 /f \
            </dev/null >/dev/null 2>&1
        # Without a window manager, wine draws the frames itself (and closing a window waits for nothing).
        "$WENLO_WINE" reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /t REG_SZ /d N /f \
            </dev/null >/dev/null 2>&1
        touch "$WINEPREFIX/.wenlo-ready"
    else
        "$WENLO_WINE" wineboot </dev/null >/dev/null 2>&1
    fi
}

# Wine's 32-bit side, for 32-bit programs (the windows-x86 build) in the 64-bit prefix. Its loader,
# /usr/lib/wine/wine (package wine32:i386), is an i386 program; where the kernel runs no 32-bit programs,
# it runs under qemu-i386's user-mode emulation (qemu 10 or later) instead: a two-line wrapper takes the
# loader's place, the real loader beside it, through an overlay mount on /usr/lib/wine inside the
# caller's own mount namespace, so nothing changes for the machine's other processes. Only the 32-bit
# processes are emulated: wine64, wineserver and the 64-bit helpers run natively.
#   wenlo_wine32_loader <scratch folder>
#   WENLO_WINE32=auto     (default) emulated only where the loader cannot run by itself
#               native    never emulated
#               emulated  always emulated (to try the emulated path on a kernel that runs 32-bit programs)
# Sets WENLO_WINE32_MODE to native, emulated or none (no 32-bit wine installed) and exports it.
wenlo_wine32_loader() {
    local loader=/usr/lib/wine/wine mode="${WENLO_WINE32:-auto}" qemu version
    export WENLO_WINE32_MODE=none
    [[ -x "$loader" ]] || return 0
    case "$mode" in
    auto)
        mode=native
        "$loader" --version >/dev/null 2>&1 || mode=emulated
        ;;
    native | emulated) ;;
    *)
        echo "wine: WENLO_WINE32 is auto, native or emulated, not $mode" >&2
        return 1
        ;;
    esac
    if [[ "$mode" == native ]]; then
        WENLO_WINE32_MODE=native
        return 0
    fi
    # The 32-bit loader runs emulated: qemu-i386 from qemu-user 10 or later (earlier ones loop for ever in
    # wine's memory reservation, since they do not honour MAP_FIXED_NOREPLACE).
    qemu="$(command -v qemu-i386 || true)"
    version="$([[ -n "$qemu" ]] && "$qemu" --version | sed -n 's/^qemu-i386 version \([0-9]*\)\..*/\1/p')"
    if [[ -z "$qemu" || -z "$version" || "$version" -lt 10 ]]; then
        echo "wine: 32-bit programs need qemu-i386 10 or later here (scripts/deps.sh --windows)" >&2
        return 1
    fi
    if [[ "$(readlink /proc/$$/ns/mnt)" == "$(readlink /proc/$PPID/ns/mnt)" ]]; then
        echo "wine: 32-bit programs run emulated only in a mount namespace of their own (scripts/wine-session.sh as root)" >&2
        return 1
    fi
    local top="$1/wine-loader"
    mkdir -p "$top"
    cp "$loader" "$top/wine-i386"
    # -0 keeps argv[0] the loader's own path: wine derives the loaders of the processes it starts from it.
    printf '#!/bin/sh\nexec %s -0 %s %s/wine-i386 "$@"\n' "$qemu" "$loader" "$(dirname "$loader")" >"$top/wine"
    chmod 755 "$top/wine" "$top/wine-i386"
    mount -t overlay wenlo-wine32 -o "lowerdir=$top:$(dirname "$loader")" "$(dirname "$loader")" || {
        echo "wine: could not put the emulated 32-bit loader in place" >&2
        return 1
    }
    if ! "$loader" --version >/dev/null 2>&1; then
        echo "wine: the emulated 32-bit loader does not start" >&2
        return 1
    fi
    WENLO_WINE32_MODE=emulated
}
