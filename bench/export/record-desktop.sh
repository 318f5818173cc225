#!/bin/bash
# A desktop as people record it, on the X display $DISPLAY (a private Xvfb of 1920 × 1080): a terminal
# whose build log scrolls, a second one that lists files page after page, a third that is moved across
# the screen, and the first terminal's menu opened and closed; recorded losslessly (QuickTime
# Animation, as the screen-like clip is stored) at 60 pictures a second with ffmpeg's x11grab for
# <seconds>, into <output>.
# Usage: record-desktop.sh <output> <seconds>
set -eu
output=$1
seconds=$2
font=(-fa 'DejaVu Sans Mono' -fs 10)
pids=()
cleanup() { kill "${pids[@]}" 2>/dev/null || true; }
trap cleanup EXIT

xterm "${font[@]}" -geometry 120x64+0+0 -bg white -fg black -title build -e bash -c \
  'i=0; while :; do i=$((i+1)); printf "[%6d] compiling src/module_%02d/part_%03d.cpp -O2 -Wall (%d warnings)\n" $i $((i % 53)) $((i % 397)) $((i % 7)); sleep 0.004; done' &
pids+=($!)
xterm "${font[@]}" -geometry 90x30+1000+0 -bg '#1e1e1e' -fg '#d0d0d0' -title files -e bash -c \
  'while :; do for d in /usr/bin /usr/lib /usr/share/doc; do ls -l --color=always "$d" | head -400 | while IFS= read -r l; do echo "$l"; sleep 0.01; done; done; done' &
pids+=($!)
xterm "${font[@]}" -geometry 50x12+1100+640 -bg '#203850' -fg white -title moved -e bash -c \
  'while :; do date "+%H:%M:%S.%N"; sleep 0.05; done' &
pids+=($!)
for _ in $(seq 100); do
  [ "$(xdotool search --name '^(build|files|moved)$' 2>/dev/null | wc -l)" -ge 3 ] && break
  sleep 0.1
done
moved=$(xdotool search --name '^moved$' | head -1)
sleep 1

ffmpeg -nostdin -v error -y -f x11grab -framerate 60 -video_size 1920x1080 -draw_mouse 0 -i "$DISPLAY" -t "$seconds" \
  -c:v qtrle -f mov "$output" &
recorder=$!

sleep 1.5
# The third terminal glides up and to the left, then back.
for step in $(seq 0 59); do xdotool windowmove "$moved" $((1100 - 10 * step)) $((640 - 5 * step)); sleep 0.03; done
sleep 0.5
for step in $(seq 0 59); do xdotool windowmove "$moved" $((500 + 10 * step)) $((340 + 5 * step)); sleep 0.03; done
sleep 0.5
# xterm's main menu, held open with Ctrl and the left button over the first terminal.
xdotool mousemove 400 300 keydown ctrl mousedown 1
sleep 1.5
xdotool mouseup 1 keyup ctrl
wait "$recorder"
