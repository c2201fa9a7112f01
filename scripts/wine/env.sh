# Helpers for running vexmoor.exe under Wine in a prefix of its own (the X
# and sound servers of a test come from tests/support/e2e.sh).
# Source this from bash; every function reports failure by its status.
#
#   wine_env_setup DIR      private Wine, home and runtime folders under DIR
#   wine_prefix_init        a fresh prefix (wineboot --init, wineserver -w)
#   wine_virtual_desktop on|off   Wine's 640x480 virtual desktop in the prefix
#   wine_wait_window NAME SECONDS   prints the first window id whose name is NAME
#   wine_wait_exit PID SECONDS      waits for PID; its exit status, 124 on time-out
#   wine_stray_pids         ids of processes still running in this prefix
#   wine_cleanup            ends everything started here, by id
#
# Processes started here are recorded in WINE_HELPER_PIDS and ended by
# wine_cleanup, which the caller puts in its EXIT trap.

WINE_HELPER_PIDS=()

wine_env_setup() {
    local dir=$1
    mkdir -p "$dir/prefix" "$dir/home" "$dir/runtime" "$dir/tmp" || return 1
    chmod 700 "$dir/runtime" "$dir/tmp"
    # Wine keeps its server's folder under TMPDIR: inside the run's folder,
    # it goes with it.
    export TMPDIR="$dir/tmp"
    export WINEPREFIX="$dir/prefix"
    export HOME="$dir/home"
    export XDG_RUNTIME_DIR="$dir/runtime"
    export WINEDEBUG=-all
    export WINEDLLOVERRIDES="mscoree,mshtml="
    export WINE_D3D_CONFIG="renderer=gdi"
    # Whatever the caller's session had: this run owns its own servers.
    unset PULSE_SERVER PULSE_RUNTIME_PATH WAYLAND_DISPLAY
    WINE_HELPER_DIR=$dir
}

wine_prefix_init() {
    timeout 120 wineboot --init >"$WINE_HELPER_DIR/wineboot.log" 2>&1 || return 1
    timeout 120 wineserver -w
}

wine_virtual_desktop() {
    local key='HKCU\Software\Wine\Explorer'
    if [ "$1" = on ]; then
        timeout 60 wine reg add "$key" /v Desktop /d Default /f >/dev/null 2>&1 &&
            timeout 60 wine reg add "$key\\Desktops" /v Default /d 640x480 /f >/dev/null 2>&1
    else
        timeout 60 wine reg delete "$key" /v Desktop /f >/dev/null 2>&1
        true
    fi
    timeout 60 wineserver -w
}

wine_wait_window() {
    local seconds=$2 id i pattern
    # xdotool matches names as regular expressions: the caption literally.
    pattern=$(printf '%s' "$1" | sed 's/[][\.*^$+?(){}|]/\\&/g')
    for ((i = 0; i < seconds * 10; i++)); do
        id=$(xdotool search --name "^${pattern}\$" 2>/dev/null | head -n 1)
        if [ -n "$id" ]; then
            echo "$id"
            return 0
        fi
        sleep 0.1
    done
    return 1
}

wine_wait_exit() {
    local pid=$1 seconds=$2 i
    for ((i = 0; i < seconds * 10; i++)); do
        if ! kill -0 "$pid" 2>/dev/null; then
            wait "$pid"
            return $?
        fi
        sleep 0.1
    done
    return 124
}

# Wine's own processes (wineserver, services, the program once its
# launcher has gone) are found by the prefix in their environment.
wine_stray_pids() {
    [ -n "${WINEPREFIX:-}" ] || return 0
    local entry pid var
    # Builtins only: a child process started here would carry the prefix in
    # its own environment and be found itself.
    for entry in /proc/[0-9]*/environ; do
        pid=${entry#/proc/}
        pid=${pid%/environ}
        [ "$pid" = "$$" ] || [ "$pid" = "$BASHPID" ] && continue
        # Processes started here, and the X and sound servers of the
        # end-to-end helpers (their list pids), are ended by id, not counted.
        [[ " ${WINE_HELPER_PIDS[*]} ${pids[*]:-} " == *" $pid "* ]] && continue
        { while IFS= read -r -d '' var; do
            if [ "$var" = "WINEPREFIX=$WINEPREFIX" ]; then
                echo "$pid"
                break
            fi
        done <"$entry"; } 2>/dev/null
    done
}

wine_cleanup() {
    local pid i
    if [ -n "${WINEPREFIX:-}" ]; then
        timeout 30 wineserver -k >/dev/null 2>&1
        for ((i = 0; i < 30; i++)); do
            [ -z "$(wine_stray_pids)" ] && break
            sleep 0.1
        done
        for pid in $(wine_stray_pids); do
            kill -9 "$pid" 2>/dev/null
        done
    fi
    for pid in "${WINE_HELPER_PIDS[@]}"; do
        kill "$pid" 2>/dev/null
    done
    for pid in "${WINE_HELPER_PIDS[@]}"; do
        wait "$pid" 2>/dev/null
    done
    WINE_HELPER_PIDS=()
}
