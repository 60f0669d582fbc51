#!/bin/sh
# Equal-error comparison with Blender's Cycles on the Cornell box of bench/CornellBox.h, which
# bench/cornell_box.py builds for Cycles: the time each renderer needs to bring the image to a
# given relative RMSE against its own high-sample reference (CPU, 4 threads, 8 bounces, no
# adaptive sampling, denoising, clamping or glossy filtering, box pixel filter), at 192x192 and
# 1280x720, and how well the two rooms agree.
#
#   cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DZEM_BUILD_BENCH=ON -DZEM_BUILD_TESTS=OFF
#   cmake --build build-bench -j4
#   bench/cornell_rmse.sh [build-bench [out-dir]]
#
# Settings (environment): RUNS (3) curves per renderer, alternating which one goes first;
# SMALL_MAX (2048) and LARGE_MAX (128) the highest sample counts of the curves at 192x192 and
# 1280x720; SMALL_REF (8192) and LARGE_REF (512) the reference sample counts (two independent
# halves each); SIZES ("192x192 1280x720"); TARGETS ("0.2 0.1 0.05"); KEEP_REFERENCES (0; 1 keeps
# the references an earlier run left in out-dir, for the same kernel only). Render times leave out
# scene building: ours from the session's start (the scene is committed before), Cycles' its
# path tracing time as Cycles reports it (without synchronisation and BVH build).
# Needs `blender` on the PATH (Debian package blender); ./zem setup does not install it.
set -eu
if ! command -v blender >/dev/null 2>&1; then
  echo "cornell_rmse: blender is not installed; the Cycles comparison was not run."
  exit 0
fi
build=${1:-build-bench}
bench="$build/bin/bench_cornell_rmse"
if [ ! -x "$bench" ]; then
  echo "cornell_rmse: $bench is missing; build the benchmarks first (see the top of $0)." >&2
  exit 1
fi
out=${2:-$build/cornell_rmse}
mkdir -p "$out"
RUNS=${RUNS:-3}
SMALL_MAX=${SMALL_MAX:-2048}
LARGE_MAX=${LARGE_MAX:-128}
SMALL_REF=${SMALL_REF:-8192}
LARGE_REF=${LARGE_REF:-512}
SIZES=${SIZES:-192x192 1280x720}
TARGETS=${TARGETS:-0.2 0.1 0.05}
KEEP_REFERENCES=${KEEP_REFERENCES:-0}

here=$(cd "$(dirname "$0")" && pwd)

# cycles W H NAME SEED COUNT...: prints "COUNT MS" per render, MS Cycles' path tracing time.
cycles() {
  w=$1; h=$2; name=$3; seed=$4; shift 4
  blender -b --factory-startup --debug-cycles --python "$here/cornell_box.py" -- frames "$w" "$h" "$out" "$name" "$seed" "$@" 2>&1 |
    awk '/^ *Path Tracing +[0-9.]+/ { t = $3 } /^cornell_rmse: rendered/ { sub("spp=", "", $4); print $4, 1000 * t }'
}

powers() {
  n=1; while [ "$n" -le "$1" ]; do printf '%s ' "$n"; n=$((n * 2)); done
}

points="$out/points.txt"
: >"$points"
echo "cornell_rmse: $(nproc) processors, load $(cut -d' ' -f1-3 /proc/loadavg) at the start"
for size in $SIZES; do
  w=${size%x*}; h=${size#*x}
  if [ "$w" -gt 500 ]; then max=$LARGE_MAX; ref=$LARGE_REF; else max=$SMALL_MAX; ref=$SMALL_REF; fi
  half=$((ref / 2))
  if [ "$KEEP_REFERENCES" = 1 ] && [ -f "$out/ours-$size-ref-a.exr" ] && [ -f "$out/ours-$size-ref-b.exr" ] &&
    [ -f "$out/cycles-$size-ref-a.exr" ] && [ -f "$out/cycles-$size-ref-b.exr" ]; then
    echo "cornell_rmse: $size: the references in $out are kept"
  else
    "$bench" reference "$size" "$ref" "$out/ours-$size-ref"
    cycles "$w" "$h" "cycles-$size-ref" 1 "$half" >/dev/null
    mv "$out/cycles-$size-ref-$half.exr" "$out/cycles-$size-ref-a.exr"
    cycles "$w" "$h" "cycles-$size-ref" 2 "$half" >/dev/null
    mv "$out/cycles-$size-ref-$half.exr" "$out/cycles-$size-ref-b.exr"
  fi
  run=1
  while [ "$run" -le "$RUNS" ]; do
    seed=$((10 + run))
    for who in $(if [ $((run % 2)) -eq 1 ]; then echo ours cycles; else echo cycles ours; fi); do
      if [ "$who" = ours ]; then
        "$bench" curve "$size" "$max" "$seed" "$out/ours-$size-ref-a.exr" "$out/ours-$size-ref-b.exr" \
          "$out/ours-$size-last.exr" >>"$points"
      else
        cycles "$w" "$h" "cycles-$size-run" "$seed" $(powers "$max") | while read -r n ms; do
          e=$("$bench" rmse "$out/cycles-$size-run-$n.exr" "$out/cycles-$size-ref-a.exr" "$out/cycles-$size-ref-b.exr")
          echo "point cycles $size spp=$n ms=$ms rmse=$e"
        done >>"$points"
        cp "$out/cycles-$size-run-$max.exr" "$out/cycles-$size-last.exr"
      fi
    done
    run=$((run + 1))
  done
  "$bench" match "$out/ours-$size-ref-a.exr" "$out/ours-$size-ref-b.exr" "$out/cycles-$size-ref-a.exr" \
    "$out/cycles-$size-ref-b.exr" "$out/ours-$size-last.exr" "$out/cycles-$size-last.exr"
done
echo "cornell_rmse: load $(cut -d' ' -f1-3 /proc/loadavg) at the end; points in $points"
# shellcheck disable=SC2086
"$bench" table "$points" $TARGETS
