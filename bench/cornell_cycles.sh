#!/bin/sh
# Renders the Cornell box of bench_kycore (bench/CornellBox.h, built for Cycles by
# bench/cornell_box.py) with Blender's Cycles (CPU, 4 threads, 8 bounces, no adaptive sampling,
# denoising or clamping) at 192x192 and 1280x720 and prints milliseconds per sample, to set next
# to bench_kycore's milliseconds per pass. bench/cornell_rmse.sh compares the two at equal error.
# Needs `blender` on the PATH (Debian package blender); ./zem setup does not install it.
set -eu
if ! command -v blender >/dev/null 2>&1; then
  echo "cornell_cycles: blender is not installed; the Cycles comparison was not run."
  exit 0
fi
here=$(cd "$(dirname "$0")" && pwd)
blender -b --factory-startup --python "$here/cornell_box.py" -- persample 2>/dev/null | grep cornell_cycles
