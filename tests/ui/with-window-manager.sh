#!/bin/sh
# Runs a test program on a private X server with a window manager, so that
# close requests and keys travel the way a desktop delivers them. Exits 77
# (skipped) with a message when either cannot be started here.
skip() {
    echo "SKIP: $*"
    exit 77
}
for tool in Xvfb openbox wmctrl xdotool; do
    command -v "$tool" >/dev/null 2>&1 || skip "$tool is not installed (scripts/setup installs it)"
done
work=$(mktemp -d) || skip "no temporary folder"
server=
manager=
finish() {
    [ -n "$manager" ] && kill "$manager" 2>/dev/null
    [ -n "$server" ] && kill "$server" 2>/dev/null
    wait 2>/dev/null
    rm -rf "$work"
}
trap finish EXIT
Xvfb -displayfd 3 -screen 0 1280x900x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
server=$!
for _ in $(seq 100); do
    [ -s "$work/display" ] && break
    sleep 0.1
done
[ -s "$work/display" ] || skip "no X server could be started: $(tail -n 3 "$work/xvfb.log")"
DISPLAY=:$(head -n 1 "$work/display")
export DISPLAY
HOME="$work" openbox --sm-disable >"$work/openbox.log" 2>&1 &
manager=$!
for _ in $(seq 100); do
    wmctrl -m >/dev/null 2>&1 && break
    sleep 0.1
done
wmctrl -m >/dev/null 2>&1 || skip "the window manager did not start: $(tail -n 3 "$work/openbox.log")"
QT_QPA_PLATFORM=xcb "$@"
