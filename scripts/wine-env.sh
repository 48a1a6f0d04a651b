# Sourced by the wine scripts: the environment of every wine run for one build folder.
#   wenlo_wine_env <build folder>
# One prefix per build folder, no debug output, no Mono/Gecko installer dialogs, no menu entries in $HOME.
wenlo_wine_env() {
    local build
    build="$(cd "$1" && pwd)"
    export WINEPREFIX="$build/wineprefix"
    export WINEARCH=win64
    export WINEDEBUG=-all
    # WENLO_WINE_DLL_OVERRIDES adds overrides of a test's own (wine takes them from the environment that
    # its first process was started with, not from a Windows environment block given to CreateProcess).
    export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d${WENLO_WINE_DLL_OVERRIDES:+;$WENLO_WINE_DLL_OVERRIDES}"
    WENLO_WINE=/usr/lib/wine/wine64
    WENLO_WINESERVER=/usr/lib/wine/wineserver64
}
