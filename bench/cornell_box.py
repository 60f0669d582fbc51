# The Cornell box of bench/CornellBox.h for Blender's Cycles, and the renders the comparison
# scripts take of it. Run by Blender: blender -b --factory-startup --python cornell_box.py -- MODE ...
#   frames WIDTH HEIGHT OUT-DIR NAME SEED COUNT...  renders OUT-DIR/NAME-COUNT.exr (32-bit float,
#                                                   linear) for every sample count
#   persample                                       prints milliseconds per sample at 192x192 and
#                                                   1280x720 without synchronisation
# Cycles: CPU, 4 threads, 8 bounces (6 of them glossy, as our reflective limit), no adaptive
# sampling, denoising, clamping, glossy filtering or light threshold, box pixel filter of one
# pixel like our pixel jitter, black world (our scene has no environment).
import sys
import time

import bpy


def lambert(name, rgb):
    m = bpy.data.materials.new(name)
    m.use_nodes = True
    nodes = m.node_tree.nodes
    nodes.remove(nodes["Principled BSDF"])
    d = nodes.new("ShaderNodeBsdfDiffuse")
    d.inputs["Color"].default_value = (*rgb, 1)
    d.inputs["Roughness"].default_value = 0.0
    m.node_tree.links.new(d.outputs["BSDF"], nodes["Material Output"].inputs["Surface"])
    return m


def glossy(name, rgb, reflection, roughness):
    # Our layered material without Fresnel weighting: an untinted GGX lobe of weight
    # `reflection` over Lambert, which gets the rest (1 - reflection) of the base colour.
    m = lambert(name, rgb)
    nodes, links = m.node_tree.nodes, m.node_tree.links
    g = nodes.new("ShaderNodeBsdfGlossy")
    g.distribution = "GGX"
    g.inputs["Color"].default_value = (1, 1, 1, 1)
    g.inputs["Roughness"].default_value = roughness
    mix = nodes.new("ShaderNodeMixShader")
    mix.inputs["Fac"].default_value = reflection
    links.new(nodes["Diffuse BSDF"].outputs["BSDF"], mix.inputs[1])
    links.new(g.outputs["BSDF"], mix.inputs[2])
    links.new(mix.outputs["Shader"], nodes["Material Output"].inputs["Surface"])
    return m


def build(scene):
    for o in list(bpy.data.objects):
        bpy.data.objects.remove(o, do_unlink=True)

    def quad(name, verts, mat):
        mesh = bpy.data.meshes.new(name)
        mesh.from_pydata(verts, [], [(0, 1, 2, 3)])
        ob = bpy.data.objects.new(name, mesh)
        ob.data.materials.append(mat)
        scene.collection.objects.link(ob)

    white = lambert("white", (0.73, 0.73, 0.73))
    quad("floor", [(-1, -1, 0), (1, -1, 0), (1, 1, 0), (-1, 1, 0)], white)
    quad("ceiling", [(-1, -1, 2), (-1, 1, 2), (1, 1, 2), (1, -1, 2)], white)
    quad("back", [(-1, 1, 0), (1, 1, 0), (1, 1, 2), (-1, 1, 2)], white)
    quad("left", [(-1, -1, 0), (-1, 1, 0), (-1, 1, 2), (-1, -1, 2)], lambert("red", (0.65, 0.05, 0.05)))
    quad("right", [(1, -1, 0), (1, -1, 2), (1, 1, 2), (1, 1, 0)], lambert("green", (0.12, 0.45, 0.15)))
    # 200 rings of 400 segments with smooth normals; reflection intensity 0.6 at sharpness 0.8
    # is GGX alpha (1 - 0.8)^2, which is Cycles' roughness 0.2.
    bpy.ops.mesh.primitive_uv_sphere_add(segments=400, ring_count=200, radius=0.45, location=(0.35, 0.3, 0.45))
    ball = bpy.context.active_object
    bpy.ops.object.shade_smooth()
    ball.data.materials.append(glossy("ball", (0.2, 0.2, 0.6), 0.6, 0.2))
    # A one-sided Lambertian 0.5 m square facing down, not seen by camera rays. Cycles gives an
    # area light of power P the radiance P / (4 A) (measured), ours a light of flux F the
    # luminance F / (pi A): with this power the images come out in nearly the same units (the
    # comparison still divides out the ratio of their means).
    light = bpy.data.lights.new("area", "AREA")
    light.shape = "SQUARE"
    light.size = 0.5
    light.energy = 2000 * 4 / 3.14159265
    lo = bpy.data.objects.new("area", light)
    lo.location = (0, 0, 1.99)
    lo.visible_camera = False
    scene.collection.objects.link(lo)
    world = bpy.data.worlds.new("black")
    world.use_nodes = True
    world.node_tree.nodes["Background"].inputs["Color"].default_value = (0, 0, 0, 1)
    world.node_tree.nodes["Background"].inputs["Strength"].default_value = 0.0
    scene.world = world
    cam = bpy.data.cameras.new("cam")
    cam.sensor_fit = "HORIZONTAL"
    cam.angle = 0.75
    co = bpy.data.objects.new("cam", cam)
    co.location = (0, -3.4, 1)
    co.rotation_euler = (1.5707963, 0, 0)
    scene.collection.objects.link(co)
    scene.camera = co

    scene.render.engine = "CYCLES"
    c = scene.cycles
    c.device = "CPU"
    c.use_adaptive_sampling = False
    c.use_denoising = False
    c.use_guiding = False
    c.max_bounces = 8
    c.diffuse_bounces = 8
    c.glossy_bounces = 6
    c.transmission_bounces = 8
    c.sample_clamp_direct = 0
    c.sample_clamp_indirect = 0
    c.blur_glossy = 0
    c.light_sampling_threshold = 0
    c.pixel_filter_type = "BOX"
    c.filter_width = 1.0
    scene.render.threads_mode = "FIXED"
    scene.render.threads = 4
    scene.render.resolution_percentage = 100
    s = scene.render.image_settings
    s.file_format = "OPEN_EXR"
    s.color_depth = "32"
    s.color_mode = "RGB"


def frames(scene, w, h, outdir, name, seed, counts):
    scene.render.resolution_x, scene.render.resolution_y = w, h
    scene.cycles.seed = seed
    for n in counts:
        scene.cycles.samples = n
        bpy.ops.render.render()
        path = "%s/%s-%d.exr" % (outdir, name, n)
        bpy.data.images["Render Result"].save_render(filepath=path)
        print("cornell_rmse: rendered %s spp=%d" % (path, n), flush=True)


def per_sample(scene):
    def timed(spp):
        scene.cycles.samples = spp
        t = time.time()
        bpy.ops.render.render()
        return time.time() - t

    # The difference of a render of 4n samples and one of n samples, over 3n, leaves out the
    # scene synchronisation and BVH build; the median of three such pairs.
    for (w, h, n) in [(192, 192, 16), (1280, 720, 4)]:
        scene.render.resolution_x, scene.render.resolution_y = w, h
        per = sorted((timed(4 * n) - timed(n)) / (3 * n) for _ in range(3))
        print("cornell_cycles: %dx%d %.2f ms per sample (median of 3; sync excluded)" % (w, h, 1000 * per[1]))


def main():
    args = sys.argv[sys.argv.index("--") + 1:] if "--" in sys.argv else []
    scene = bpy.context.scene
    build(scene)
    if args[:1] == ["frames"] and len(args) >= 7:
        frames(scene, int(args[1]), int(args[2]), args[3], args[4], int(args[5]), [int(n) for n in args[6:]])
    elif args[:1] == ["persample"]:
        per_sample(scene)
    else:
        print("cornell_box.py: usage: -- frames W H OUT-DIR NAME SEED COUNT... | -- persample", file=sys.stderr)
        sys.exit(2)


if __name__ == "__main__":
    main()
