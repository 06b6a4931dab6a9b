#!/bin/sh
# Runs a command on a real X server with a window manager, as a desktop user has it: a new
# Xvfb on a free display number (the server picks it), openbox on it, Qt's xcb platform.
# Both are stopped when the command ends; its exit status is the script's. The screen is
# DURV_X_SCREEN (WIDTHxHEIGHTxDEPTH), 1280x1024x24 when unset.
#   under_x_server.sh COMMAND [ARGS...]
set -eu
work=$(mktemp -d)
xvfb_pid=""
wm_pid=""
cleanup() {
    [ -n "$wm_pid" ] && kill "$wm_pid" 2>/dev/null || true
    [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
    wait 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT INT TERM

# -displayfd: the server takes the first free display number and writes it to fd 3.
Xvfb -displayfd 3 -screen 0 "${DURV_X_SCREEN:-1280x1024x24}" -nolisten tcp -noreset 3>"$work/display" 2>"$work/xvfb.log" &
xvfb_pid=$!
tries=0
while [ ! -s "$work/display" ]; do
    tries=$((tries + 1))
    if [ "$tries" -gt 100 ] || ! kill -0 "$xvfb_pid" 2>/dev/null; then
        echo "under_x_server: Xvfb did not start:" >&2
        cat "$work/xvfb.log" >&2
        exit 1
    fi
    sleep 0.1
done
DISPLAY=":$(head -n1 "$work/display")"
export DISPLAY

HOME="$work" openbox --sm-disable >"$work/openbox.log" 2>&1 &
wm_pid=$!
# The window manager is up once it has announced itself on the root window.
tries=0
until xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; do
    tries=$((tries + 1))
    if [ "$tries" -gt 100 ] || ! kill -0 "$wm_pid" 2>/dev/null; then
        echo "under_x_server: openbox did not start:" >&2
        cat "$work/openbox.log" >&2
        exit 1
    fi
    sleep 0.1
done

set +e
QT_QPA_PLATFORM=xcb DURV_WINDOW_MANAGER=openbox "$@"
rc=$?
set -e
exit "$rc"
