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
