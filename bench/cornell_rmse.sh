#!/bin/sh
# Equal-error comparison with Blender's Cycles on the Cornell box of bench/CornellBox.h: the time
# each renderer needs to bring the image to a given relative RMSE against its own high-sample
# reference (CPU, 4 threads, 8 bounces, no adaptive sampling, denoising, clamping or glossy
# filtering, box pixel filter), at 192x192 and 1280x720, and how well the two rooms agree.
#
#   cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DZEM_BUILD_BENCH=ON -DZEM_BUILD_TESTS=OFF
#   cmake --build build-bench -j4
#   bench/cornell_rmse.sh [build-bench [out-dir]]
#
# Settings (environment): RUNS (3) curves per renderer, alternating which one goes first;
# SMALL_MAX (1024) and LARGE_MAX (64) the highest sample counts of the curves at 192x192 and
# 1280x720; SMALL_REF (8192) and LARGE_REF (512) the reference sample counts (two independent
# halves each); SIZES ("192x192 1280x720"); TARGETS ("0.2 0.1 0.05"). Render times leave out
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
SMALL_MAX=${SMALL_MAX:-1024}
LARGE_MAX=${LARGE_MAX:-64}
SMALL_REF=${SMALL_REF:-8192}
LARGE_REF=${LARGE_REF:-512}
SIZES=${SIZES:-192x192 1280x720}
TARGETS=${TARGETS:-0.2 0.1 0.05}

script="$out/cornell_cycles.py"
cat >"$script" <<'PY'
import bpy, sys
# Arguments after "--": WIDTH HEIGHT OUT-DIR NAME SEED COUNT... ; renders NAME-COUNT.exr for
# every count with the given seed.
w, h, outdir, name, seed = sys.argv[sys.argv.index("--") + 1:][:5]
counts = [int(c) for c in sys.argv[sys.argv.index("--") + 6:]]
scene = bpy.context.scene
for o in list(bpy.data.objects):
    bpy.data.objects.remove(o, do_unlink=True)
def lambert(name, rgb):
    m = bpy.data.materials.new(name); m.use_nodes = True
    nodes = m.node_tree.nodes; nodes.remove(nodes["Principled BSDF"])
    d = nodes.new("ShaderNodeBsdfDiffuse")
    d.inputs["Color"].default_value = (*rgb, 1); d.inputs["Roughness"].default_value = 0.0
    m.node_tree.links.new(d.outputs["BSDF"], nodes["Material Output"].inputs["Surface"])
    return m
def glossy(name, rgb, reflection, roughness):
    # 1 - reflection of Lambert under an untinted GGX lobe of weight reflection, no Fresnel term.
    m = lambert(name, rgb); nodes = m.node_tree.nodes
    g = nodes.new("ShaderNodeBsdfGlossy"); g.distribution = "GGX"
    g.inputs["Color"].default_value = (1, 1, 1, 1); g.inputs["Roughness"].default_value = roughness
    mix = nodes.new("ShaderNodeMixShader"); mix.inputs["Fac"].default_value = reflection
    links = m.node_tree.links
    links.new(nodes["Diffuse BSDF"].outputs["BSDF"], mix.inputs[1]); links.new(g.outputs["BSDF"], mix.inputs[2])
    links.new(mix.outputs["Shader"], nodes["Material Output"].inputs["Surface"])
    return m
def quad(name, verts, mat):
    mesh = bpy.data.meshes.new(name); mesh.from_pydata(verts, [], [(0, 1, 2, 3)])
    ob = bpy.data.objects.new(name, mesh); ob.data.materials.append(mat)
    scene.collection.objects.link(ob)
white = lambert("white", (0.73, 0.73, 0.73))
quad("floor", [(-1,-1,0),(1,-1,0),(1,1,0),(-1,1,0)], white)
quad("ceiling", [(-1,-1,2),(-1,1,2),(1,1,2),(1,-1,2)], white)
quad("back", [(-1,1,0),(1,1,0),(1,1,2),(-1,1,2)], white)
quad("left", [(-1,-1,0),(-1,1,0),(-1,1,2),(-1,-1,2)], lambert("red", (0.65, 0.05, 0.05)))
quad("right", [(1,-1,0),(1,-1,2),(1,1,2),(1,1,0)], lambert("green", (0.12, 0.45, 0.15)))
# Reflection intensity 0.6 at sharpness 0.8: GGX alpha (1 - 0.8)^2, Cycles' roughness 0.2.
bpy.ops.mesh.primitive_uv_sphere_add(segments=400, ring_count=200, radius=0.45, location=(0.35, 0.3, 0.45))
ball = bpy.context.active_object; bpy.ops.object.shade_smooth()
ball.data.materials.append(glossy("ball", (0.2, 0.2, 0.6), 0.6, 0.2))
# A one-sided Lambertian square facing down, not seen by camera rays. Cycles gives an area light
# of power P the radiance P / (4 A) (measured), ours a light of flux F the luminance F / (pi A):
# with this power the two images come out in nearly the same units (the comparison still
# divides out the ratio of their means).
light = bpy.data.lights.new("area", "AREA"); light.shape = "SQUARE"; light.size = 0.5
light.energy = 2000 * 4 / 3.14159265
lo = bpy.data.objects.new("area", light); lo.location = (0, 0, 1.99); lo.visible_camera = False
scene.collection.objects.link(lo)
world = bpy.data.worlds.new("black"); world.use_nodes = True
world.node_tree.nodes["Background"].inputs["Strength"].default_value = 0.0
world.node_tree.nodes["Background"].inputs["Color"].default_value = (0, 0, 0, 1)
scene.world = world
cam = bpy.data.cameras.new("cam"); cam.sensor_fit = "HORIZONTAL"; cam.angle = 0.75
co = bpy.data.objects.new("cam", cam); co.location = (0, -3.4, 1); co.rotation_euler = (1.5707963, 0, 0)
scene.collection.objects.link(co); scene.camera = co
scene.render.engine = "CYCLES"; c = scene.cycles
c.device = "CPU"; c.use_adaptive_sampling = False; c.use_denoising = False; c.use_guiding = False
c.max_bounces = 8; c.diffuse_bounces = 8; c.glossy_bounces = 6; c.transmission_bounces = 8
c.sample_clamp_direct = 0; c.sample_clamp_indirect = 0; c.blur_glossy = 0; c.light_sampling_threshold = 0
c.pixel_filter_type = "BOX"; c.filter_width = 1.0; c.seed = int(seed)
scene.render.threads_mode = "FIXED"; scene.render.threads = 4
scene.render.resolution_x, scene.render.resolution_y, scene.render.resolution_percentage = int(w), int(h), 100
s = scene.render.image_settings; s.file_format = "OPEN_EXR"; s.color_depth = "32"; s.color_mode = "RGB"
for n in counts:
    c.samples = n
    bpy.ops.render.render()
    path = "%s/%s-%d.exr" % (outdir, name, n)
    bpy.data.images["Render Result"].save_render(filepath=path)
    print("cornell_rmse: rendered %s spp=%d" % (path, n), flush=True)
PY

# cycles W H NAME SEED COUNT...: prints "COUNT MS" per render, MS Cycles' path tracing time.
cycles() {
  w=$1; h=$2; name=$3; seed=$4; shift 4
  blender -b --factory-startup --debug-cycles --python "$script" -- "$w" "$h" "$out" "$name" "$seed" "$@" 2>&1 |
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
  "$bench" reference "$size" "$ref" "$out/ours-$size-ref"
  cycles "$w" "$h" "cycles-$size-ref" 1 "$half" >/dev/null
  mv "$out/cycles-$size-ref-$half.exr" "$out/cycles-$size-ref-a.exr"
  cycles "$w" "$h" "cycles-$size-ref" 2 "$half" >/dev/null
  mv "$out/cycles-$size-ref-$half.exr" "$out/cycles-$size-ref-b.exr"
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
