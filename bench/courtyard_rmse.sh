#!/bin/sh
# The sample courtyard under the path tracer: the cost of a pass and the time to a relative RMSE
# of 0.25 against a long reference, plain and after removing isolated hot pixels (brighter than
# 4x their 3x3 median and 2x the image's mean luminance, in test and reference alike), for one or
# more builds of zemhost side by side. Renders run headless (zemhost --render) on THREADS threads
# at SIZE; a curve is one render per power of two of passes up to MAX, its times the renders' own
# "passes in" figures; the reference is two renders of REF / 2 passes with two other seeds, whose
# difference measures the reference's own noise, which is taken out of every error.
#
#   bench/courtyard_rmse.sh BENCH-TOOL ZEMHOST [ZEMHOST...]
#
# BENCH-TOOL is bench_cornell_rmse (for its rmse and hot verbs). Settings (environment): SIZE
# (320x200), THREADS (4), MAX (256), REF (2048), ENGINE (path), TARGET (0.25), OUT (a folder
# under /tmp), REF_A and REF_B (the two halves of a reference of this size, EXR, that every build
# is measured against instead of rendering one per build).
set -eu
tool=$1
shift
SIZE=${SIZE:-320x200}
THREADS=${THREADS:-4}
MAX=${MAX:-256}
REF=${REF:-2048}
ENGINE=${ENGINE:-path}
TARGET=${TARGET:-0.25}
OUT=${OUT:-$(mktemp -d /tmp/courtyard_rmse.XXXXXX)}
here=$(cd "$(dirname "$0")/.." && pwd)
drawing="$here/data/samples/Courtyard.zemdrawing"
w=${SIZE%x*}
h=${SIZE#*x}
n=0
for zem in "$@"; do
  n=$((n + 1))
  dir="$OUT/build$n"
  mkdir -p "$dir"
  render() {  # passes file [seed] -> seconds
    "$zem" --render "$drawing" --out "$2" --passes "$1" --width "$w" --height "$h" --threads "$THREADS" --engine "$ENGINE" \
      --seed "${3:-0}" |
      sed -n 's/^\([0-9]*\) passes in \([0-9.]*\) s.*/\2/p' | tail -n 1
  }
  if [ -n "${REF_A:-}" ] && [ -n "${REF_B:-}" ]; then
    cp "$REF_A" "$dir/ref-a.exr"
    cp "$REF_B" "$dir/ref-b.exr"
    echo "build $n ($zem): reference $REF_A and $REF_B"
  else
    half=$((REF / 2))
    ref_s=$(render "$half" "$dir/ref-a.exr" 1)
    ref_s2=$(render "$half" "$dir/ref-b.exr" 2)
    echo "build $n ($zem): reference 2 x $half passes in $ref_s + $ref_s2 s, $(echo "$ref_s $ref_s2 $REF" |
      awk '{printf "%.1f", 1000 * ($1 + $2) / $3}') ms a pass"
  fi
  : >"$dir/curve"
  p=1
  while [ "$p" -le "$MAX" ]; do
    s=$(render "$p" "$dir/p$p.exr")
    errors=$("$tool" hot "$dir/p$p.exr" "$dir/ref-a.exr" "$dir/ref-b.exr")
    echo "$p $s $errors" >>"$dir/curve"
    p=$((p * 2))
  done
  awk -v t="$TARGET" -v b="$n" '
    function reach(col,   i, f) {
      for (i = 2; i <= k; ++i)
        if (e[col, i - 1] > t && e[col, i] <= t) {
          f = (log(t) - log(e[col, i - 1])) / (log(e[col, i]) - log(e[col, i - 1]))
          return sprintf("%.2f s (%.0f passes)", exp(log(s[i - 1]) + f * (log(s[i]) - log(s[i - 1]))),
                         exp(log(p[i - 1]) + f * (log(p[i]) - log(p[i - 1]))))
        }
      return e[col, 1] <= t ? sprintf("%.2f s (1 pass)", s[1]) : "not reached"
    }
    { ++k; p[k] = $1; s[k] = $2; e[1, k] = $3; e[2, k] = $4;
      printf "build %d: %4d passes %7.2f s  relative RMSE %.4f, without hot pixels %.4f\n", b, $1, $2, $3, $4 }
    END { printf "build %d: %.1f ms a pass at %d passes; RMSE %s: plain after %s, without hot pixels after %s\n",
                 b, 1000 * s[k] / p[k], p[k], t, reach(1), reach(2) }' "$dir/curve"
done
