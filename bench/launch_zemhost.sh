#!/usr/bin/env bash
# Launch time of the host application: from starting zemhost on the sample room to its main
# window (titled after the drawing) being mapped on an X server. Runs under xvfb-run when no
# display is set. Usage: bench/launch_zemhost.sh [BUILD_DIR] [RUNS]
set -euo pipefail
build=${1:-build}
runs=${2:-7}
root=$(cd "$(dirname "$0")/.." && pwd)
if [ -z "${DISPLAY:-}" ]; then
  exec xvfb-run -a -s "-screen 0 1600x1000x24" "$0" "$build" "$runs"
fi
times=()
for _ in $(seq "$runs"); do
  start=$(date +%s%N)
  "$root/$build/bin/zemhost" "$root/data/samples/Courtyard.zemdrawing" >/dev/null 2>&1 &
  pid=$!
  until xwininfo -root -tree 2>/dev/null | grep -q '"Courtyard'; do
    kill -0 "$pid" 2>/dev/null || { echo "zemhost ended before showing its window" >&2; exit 1; }
    sleep 0.01
  done
  end=$(date +%s%N)
  kill "$pid"; wait "$pid" 2>/dev/null || true
  times+=($(( (end - start) / 1000000 )))
done
sorted=($(printf '%s\n' "${times[@]}" | sort -n))
echo "zemhost launch to mapped main window with the sample room: median ${sorted[$((runs / 2))]} ms over $runs runs (min ${sorted[0]}, max ${sorted[$((runs - 1))]}; target < 1500)"
