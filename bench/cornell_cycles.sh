#!/bin/sh
# Renders the Cornell box of bench_kycore with Blender's Cycles (CPU, 4 threads, 8 bounces, no
# adaptive sampling, denoising or clamping) at 192x192 and 1280x720 and prints milliseconds per
# sample, to set next to bench_kycore's milliseconds per pass. Needs `blender` on the PATH (Debian
# package blender); ./zem setup does not install it.
set -eu
if ! command -v blender >/dev/null 2>&1; then
  echo "cornell_cycles: blender is not installed; the Cycles comparison was not run."
  exit 0
fi
script=$(mktemp --suffix=.py)
trap 'rm -f "$script"' EXIT
cat >"$script" <<'PY'
import bpy, time, sys
scene = bpy.context.scene
for o in list(bpy.data.objects):
    bpy.data.objects.remove(o, do_unlink=True)
def material(name, rgb):
    m = bpy.data.materials.new(name); m.use_nodes = True
    m.node_tree.nodes["Principled BSDF"].inputs["Base Color"].default_value = (*rgb, 1)
    m.node_tree.nodes["Principled BSDF"].inputs["Specular"].default_value = 0.0
    return m
def quad(name, verts, mat):
    mesh = bpy.data.meshes.new(name); mesh.from_pydata(verts, [], [(0, 1, 2, 3)])
    ob = bpy.data.objects.new(name, mesh); ob.data.materials.append(mat)
    scene.collection.objects.link(ob)
white = material("white", (0.73, 0.73, 0.73))
quad("floor", [(-1,-1,0),(1,-1,0),(1,1,0),(-1,1,0)], white)
quad("ceiling", [(-1,-1,2),(-1,1,2),(1,1,2),(1,-1,2)], white)
quad("back", [(-1,1,0),(1,1,0),(1,1,2),(-1,1,2)], white)
quad("left", [(-1,-1,0),(-1,1,0),(-1,1,2),(-1,-1,2)], material("red", (0.65, 0.05, 0.05)))
quad("right", [(1,-1,0),(1,-1,2),(1,1,2),(1,1,0)], material("green", (0.12, 0.45, 0.15)))
bpy.ops.mesh.primitive_uv_sphere_add(segments=400, ring_count=200, radius=0.45, location=(0.35, 0.3, 0.45))
light = bpy.data.lights.new("area", "AREA"); light.size = 0.5; light.energy = 2000 / 683 * 3
lo = bpy.data.objects.new("area", light); lo.location = (0, 0, 1.99); scene.collection.objects.link(lo)
cam = bpy.data.cameras.new("cam"); cam.sensor_fit = "HORIZONTAL"; cam.angle = 0.75
co = bpy.data.objects.new("cam", cam); co.location = (0, -3.4, 1); co.rotation_euler = (1.5708, 0, 0)
scene.collection.objects.link(co); scene.camera = co
scene.render.engine = "CYCLES"; c = scene.cycles
c.device = "CPU"; c.use_adaptive_sampling = False; c.use_denoising = False
c.max_bounces = 8; c.sample_clamp_direct = 0; c.sample_clamp_indirect = 0
scene.render.threads_mode = "FIXED"; scene.render.threads = 4
def timed(spp):
    c.samples = spp
    t = time.time(); bpy.ops.render.render(); return time.time() - t
# Milliseconds per sample without the scene synchronisation and BVH build: the difference of a
# render of 4n samples and one of n samples, over 3n; the median of three such pairs.
for (w, h, n) in [(192, 192, 16), (1280, 720, 4)]:
    scene.render.resolution_x, scene.render.resolution_y, scene.render.resolution_percentage = w, h, 100
    per = sorted((timed(4 * n) - timed(n)) / (3 * n) for _ in range(3))
    print("cornell_cycles: %dx%d %.2f ms per sample (median of 3; sync excluded)" % (w, h, 1000 * per[1]))
PY
blender -b --factory-startup --python "$script" 2>/dev/null | grep cornell_cycles
