#!/usr/bin/env bash
# The application's resident memory with one editor open on a 30 s 1080p60 recording, playing: the real
# program under a private X server, with a private home whose defaults say onboarding is done, a private
# session bus (so no running copy is handed the document) and a clip made by ffmpeg. Prints the
# resident set and the anonymous share of it each second while the clip plays, then the peak and the
# processor time the application used meanwhile.
#
#   bench/memory/editor-resident.sh <kestrovane binary> [display number] [seconds of play]
#
# Run by hand; needs Xvfb, xdotool, xwd, dbus-run-session and ffmpeg. The screen at the end is
# saved as editor.png and the process's mappings as smaps.txt in the scratch folder.
set -euo pipefail
program="$(realpath "$1")"
display=":${2:-84}"
seconds="${3:-20}"
scratch="$(dirname "$program")/editor-resident"
rm -rf "$scratch"
mkdir -p "$scratch/home/.config/Kestrovane" "$scratch/runtime"
chmod 700 "$scratch/home" "$scratch/runtime"
printf '{"formatVersion":1,"values":{"hasCompletedOnboarding":{"bool":true}}}' >"$scratch/home/.config/Kestrovane/standard.json"
ffmpeg -loglevel error -y -f lavfi -i testsrc2=size=1920x1080:rate=60:duration=30 -f lavfi -i sine=frequency=440:duration=30 \
  -c:v libx264 -preset veryfast -pix_fmt yuv420p -c:a aac -shortest "$scratch/recording.mp4"

Xvfb "$display" -screen 0 1920x1080x24 -nolisten tcp >"$scratch/xvfb.log" 2>&1 &
xvfb=$!
trap 'kill "$xvfb" 2>/dev/null || true' EXIT
sleep 1

export DISPLAY="$display" HOME="$scratch/home" XDG_RUNTIME_DIR="$scratch/runtime"
unset XDG_CONFIG_HOME XDG_DATA_HOME XDG_CACHE_HOME XDG_STATE_HOME
dbus-run-session -- bash -c '
  set -euo pipefail
  "$0" "$1" >"$2/app.log" 2>&1 &
  app=$!
  for _ in $(seq 60); do
    window=$(xdotool search --pid "$app" --onlyvisible --name "recording" 2>/dev/null | head -1 || true)
    [ -n "$window" ] && break
    sleep 1
  done
  [ -n "$window" ] || { echo "no editor window" >&2; kill "$app"; exit 1; }
  sleep 5
  awk "/^Rss|^Pss_Anon/ {printf \"open %s %d MiB\n\", \$1, \$2/1024}" /proc/$app/smaps_rollup
  xdotool windowactivate --sync "$window" 2>/dev/null || xdotool windowfocus --sync "$window"
  xdotool key --window "$window" space
  ticksBefore=$(awk "{print \$14 + \$15}" /proc/$app/stat)
  peak=0
  for second in $(seq "$3"); do
    sleep 1
    rss=$(awk "/^Rss/ {print int(\$2/1024)}" /proc/$app/smaps_rollup)
    anon=$(awk "/^Pss_Anon/ {print int(\$2/1024)}" /proc/$app/smaps_rollup)
    echo "playing ${second}s: Rss $rss MiB, Pss_Anon $anon MiB"
    [ "$rss" -gt "$peak" ] && peak=$rss
  done
  ticksAfter=$(awk "{print \$14 + \$15}" /proc/$app/stat)
  xwd -root -silent >"$2/editor.xwd" && ffmpeg -loglevel error -y -i "$2/editor.xwd" "$2/editor.png" || true
  cp /proc/$app/smaps "$2/smaps.txt"
  echo "peak Rss while playing: $peak MiB"
  echo "processor time while playing: $(( (ticksAfter - ticksBefore) * 1000 / $(getconf CLK_TCK) )) ms"
  kill "$app"; wait "$app" 2>/dev/null || true
' "$program" "$scratch/recording.mp4" "$scratch" "$seconds"
