/*
 * Holds the GLSL for four programs, each a vertex and a fragment string whose varyings must agree
 * in name and type. The strings carry no #version line of their own, and the symbols tested by
 * #ifdef have to be defined ahead of the text, so one scene source yields several programs. The
 * scene pair places instanced meshes in the world and then shades, weathers and fogs them. The
 * shadow pair takes position and instance matrix from the same attribute locations, so one vertex
 * layout can feed both. The sky pair needs no vertex data, and the UI pair works in pixels.
 */
#pragma once
// GLSL sources, written for the common subset of GLSL ES 3.00 and GLSL 3.30 core (the header from
// shaderHeader() picks the version). Normals are taken from screen-space derivatives of the world
// position, which gives the flat-shaded low-poly look without normals in the vertex data and
// stays right under any non-uniform scale.

namespace kb::gl::shaders {

// The instance matrix arrives as four columns. Glow unpacks the vertex's alpha byte: 1 gives 0,
// 128 gives 127/253, about 0.5, and 254 gives 1, while 0 and 255 are kept out as the two plain
// cases. A negative iColor.a keeps every vertex's own colour, painted ones too, and makes the
// instance opaque. In the emissive case the instance colour multiplies the vertex's instead of
// replacing it. For vAlong, an instance scaled 12 in x and 0.2 in z measures along x, so aPos.x =
// 0.25 lies 3 m from its centre.
inline constexpr const char* kSceneVertex = R"(
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec2 aUv;
layout(location = 2) in vec4 aColor;
layout(location = 3) in vec4 iM0;
layout(location = 4) in vec4 iM1;
layout(location = 5) in vec4 iM2;
layout(location = 6) in vec4 iM3;
layout(location = 7) in vec4 iColor;
uniform mat4 uViewProj;
uniform float uEmissive;
out vec3 vWorld;
out vec2 vUv;
out vec3 vAlbedo;
out float vAlpha;
out float vGlow;
out float vAlong;
void main() {
    vec4 w = mat4(iM0, iM1, iM2, iM3) * vec4(aPos, 1.0);
    vWorld = w.xyz;
    vUv = aUv;
    // The vertex's alpha says what its colour is: 0 its own, 1 the renderer's, anything between
    // its own by day and a lamp's glow of that strength when the lamps are lit (MeshBuilder.h).
    bool painted = aColor.a > 0.999;
    vGlow = (aColor.a > 0.002 && !painted) ? (aColor.a * 255.0 - 1.0) / 253.0 : 0.0;
    if (uEmissive > 0.5) {
        vAlbedo = aColor.rgb * (iColor.a < 0.0 ? vec3(1.0) : iColor.rgb);
        vAlpha = 1.0;
    } else if (iColor.a < 0.0) {
        vAlbedo = aColor.rgb;
        vAlpha = 1.0;
    } else {
        vAlbedo = painted ? iColor.rgb : aColor.rgb;
        vAlpha = iColor.a;
    }
    // Metres along the longer of the instance's two ground axes: a line's dashes, a kerb's blocks.
    float sx = length(iM0.xyz), sz = length(iM2.xyz);
    vAlong = sx >= sz ? aPos.x * sx : aPos.z * sz;
    gl_Position = uViewProj * w;
}
)";

// The normal is turned towards the eye, so both sides of a face are lit. Dashes: vAlong 0 gives
// 0.25 and is drawn, 1.5 gives 0.75 and is dropped. Light returns before any shading; uEmissive 2
// writes alpha 0, so a blend that scales the source by its alpha would erase it. In shadowAt() the
// 0.06 push along the normal and the 0.0012 taken off the depth keep a face from shadowing itself,
// and points outside the map count as lit. Weather reads the n1 and n2 that surface() wrote, so it
// has to follow it. Fog goes on last, over reflections and lamps too.
inline constexpr const char* kSceneFragment = R"(
in vec3 vWorld;
in vec2 vUv;
in vec3 vAlbedo;
in float vAlpha;
in float vGlow;
in float vAlong;
uniform vec3 uEye;
uniform vec3 uSunDir;
uniform vec3 uSunColor;
uniform vec3 uSkyAmbient;
uniform vec3 uGroundAmbient;
uniform vec3 uHorizon;
uniform vec3 uLampColor;
uniform float uLampGlow;
uniform float uWetness;
uniform float uSnow;
uniform mat4 uLightViewProj;
uniform sampler2DShadow uShadowMap;
uniform float uShadowOn;
uniform vec2 uShadowTexel;
uniform float uShadowReach;
uniform sampler2D uTex;
uniform float uHasTex;
uniform vec4 uClipPlane;
uniform vec3 uFogColor;
uniform float uFogDensity;
uniform float uEmissive;
uniform float uWeathered;
#ifdef MIRROR_SURFACE
uniform sampler2D uReflection;
uniform vec2 uInvViewport;
uniform vec2 uViewOrigin;
uniform float uReflectivity;
#endif
out vec4 fragColor;

float tap(vec2 at, float z) { return texture(uShadowMap, vec3(at, z)); }

float shadowAt(vec3 p, vec3 n) {
    vec4 l = uLightViewProj * vec4(p + n * 0.06, 1.0);
    vec3 s = l.xyz / l.w * 0.5 + 0.5;
    if (s.x <= 0.0 || s.x >= 1.0 || s.y <= 0.0 || s.y >= 1.0 || s.z >= 1.0) return 1.0;
    float z = s.z - 0.0012;
    vec2 t = uShadowTexel;
    float sum;
#ifdef SOFT_SHADOWS
    // Nine filtered taps a texel apart: a soft edge four texels wide.
    sum = 0.0;
    for (int y = -1; y <= 1; ++y)
        for (int x = -1; x <= 1; ++x) sum += tap(s.xy + vec2(float(x), float(y)) * t, z);
    sum /= 9.0;
#else
    // One filtered tap (itself a 2 x 2 filter) where the CPU pays for each.
    sum = tap(s.xy, z);
#endif
    // Fade out towards the map's edge, so that the end of the shadows is never a line.
    vec2 e = abs(s.xy - 0.5) * 2.0;
    return mix(sum, 1.0, smoothstep(0.8, 0.98, max(e.x, e.y)));
}

// A hash of a cell by multiplies and fractions only: no sine, which software GL pays dearly for.
float hash(vec2 p) {
    vec3 q = fract(vec3(p.xyx) * 0.1031);
    q += dot(q, q.yzx + 33.33);
    return fract((q.x + q.y) * q.z);
}
float valueNoise(vec2 p) {
    vec2 i = floor(p), f = fract(p);
    vec2 u = f * f * (3.0 - 2.0 * f);
    return mix(mix(hash(i), hash(i + vec2(1.0, 0.0)), u.x), mix(hash(i + vec2(0.0, 1.0)), hash(i + vec2(1.0, 1.0)), u.x), u.y);
}

// The surface patterns of MeshBuilder.h's Surface, in world metres, from the same few terms for
// every surface (software GL runs every side of a branch, so there are none): two octaves of
// noise, cast slabs with joints, precast panels with joints, a kerb's painted blocks. Each term's
// weight comes with the batch (GlRenderer's kSurfaces).
uniform float uDashed;
uniform vec4 uPattern; // noise: fine frequency and amount, broad frequency and amount
uniform vec4 uMarks;   // slab joints, panel joints, painted blocks, slab tones
uniform vec4 uFinish;  // noise on upright faces (0 on the ground plane), green in the noise, sheen
vec3 surface(vec3 albedo, vec3 p, vec3 n, out float n1, out float n2, inout float sheen) {
    vec2 d = mix(p.xz, vec2(p.x + p.z, p.y), uFinish.x);
    n1 = valueNoise(d * uPattern.x);
    n2 = valueNoise(d * uPattern.z);
    albedo *= 1.0 + uPattern.y * (2.0 * n1 - 1.0) + uPattern.w * (2.0 * n2 - 1.0);
    albedo *= mix(vec3(1.0), vec3(0.94, 1.04, 0.92), uFinish.y * n2);
    // Slabs 4 m across, each of its own tone, the joints between them dark.
    vec2 q = p.xz * 0.25;
    vec2 f = abs(fract(q) - 0.5);
    float joint = 1.0 - smoothstep(0.004, 0.004 + fwidth(q.x) + fwidth(q.y), 0.5 - max(f.x, f.y));
    albedo *= (1.0 + uMarks.w * (2.0 * hash(floor(q)) - 1.0)) * (1.0 - uMarks.x * joint);
    // Panels 3 m long on upright faces.
    float along = (abs(n.x) > abs(n.z) ? p.z : p.x) / 3.0;
    float panel = smoothstep(0.49 - fwidth(along), 0.495, abs(fract(along) - 0.5)) * step(abs(n.y), 0.5);
    albedo *= 1.0 - uMarks.y * panel;
    // Blocks 1 m long, painted and white by turns.
    albedo = mix(albedo, vec3(0.9, 0.9, 0.88), uMarks.z * step(0.5, fract(vAlong * 0.5)));
    sheen = max(sheen, uFinish.z);
    return albedo;
}

void main() {
#ifdef CLIP_PLANE
    // Only the mirror's pass clips; without a discard the other passes keep early depth tests.
    if (dot(vec4(vWorld, 1.0), uClipPlane) < 0.0) discard;
#endif
    vec3 n = normalize(cross(dFdx(vWorld), dFdy(vWorld)));
    vec3 toEye = uEye - vWorld;
    if (dot(n, toEye) < 0.0) n = -n;
    float fog = clamp(1.0 - exp(-uFogDensity * length(toEye)), 0.0, 1.0);
#ifdef BROKEN_LINES
    // A line broken into 1.5 m dashes. Only the programs built for them discard: a discard anywhere
    // in a program costs every draw with it its early depth test.
    if (uDashed > 0.5 && fract(vAlong / 3.0 + 0.25) > 0.5) discard;
#endif
    if (uEmissive > 0.5) {
        // Light: its own colour, unshaded. Light added to the picture (uEmissive 2) fades out in
        // the fog rather than turning into it.
        fragColor = uEmissive > 1.5 ? vec4(vAlbedo * (1.0 - fog), 0.0) : vec4(mix(vAlbedo, uFogColor, fog), 1.0);
        return;
    }
    vec3 albedo = vAlbedo;
    float alpha = vAlpha;
    if (uHasTex > 0.5) {
        vec4 t = texture(uTex, vUv);
        albedo *= t.rgb;
        alpha *= t.a;
    }
    float sheen = 0.0;
    float up = smoothstep(0.45, 0.85, n.y);
#ifdef DISTANT
    // Far off (the skyline, the ground out to the horizon): no shadow reaches it and no fine
    // pattern shows, so none is paid for; snow and rain in broad strokes.
    albedo *= 1.0 + uPattern.w * (2.0 * valueNoise(vWorld.xz * 0.08) - 1.0);
    sheen = uFinish.z;
    albedo = mix(albedo, vec3(0.93, 0.95, 0.98), up * uSnow * uWeathered);
    albedo *= mix(1.0, 0.7, uWetness * up * uWeathered);
    sheen = max(sheen, uWetness * up * uWeathered * 0.4);
    float sh = 1.0;
#else
    float n1 = 0.5, n2 = 0.5;
    albedo = surface(albedo, vWorld, n, n1, n2, sheen);
#ifdef WEATHER
    // Only the programs for a look with weather carry it: software GL would run it for every pixel.
    if (uWeathered > 0.5) {
        if (uSnow > 0.0) {
            // Snow on everything that faces up; on the ground (which has broad noise) in drifts.
            float cover = up * mix(1.0, smoothstep(0.42, 0.62, n2 * 0.75 + n1 * 0.25), step(0.001, uPattern.w) * (1.0 - uFinish.x));
            albedo = mix(albedo, vec3(0.93, 0.95, 0.98), cover * uSnow);
        }
        if (uWetness > 0.0) {
            // Rain darkens what faces up and leaves puddles that take the sky.
            float puddle = smoothstep(0.55, 0.75, n2);
            albedo *= mix(1.0, 0.62, uWetness * up);
            sheen = max(sheen, uWetness * up * (0.3 + 0.6 * puddle));
        }
    }
#endif
    // Only where the sun reaches the face, and within the shadow map's reach, is a shadow looked up.
    float sh = 1.0;
    if (uShadowOn > 0.5 && dot(n, uSunDir) > 0.0 && dot(toEye, toEye) < uShadowReach * uShadowReach) sh = shadowAt(vWorld, n);
#endif
    float ndl = max(dot(n, uSunDir), 0.0);
    vec3 ambient = mix(uGroundAmbient, uSkyAmbient, n.y * 0.5 + 0.5);
    vec3 c = albedo * (ambient + uSunColor * ndl * sh);
    vec3 v = normalize(toEye);
    vec3 h = normalize(uSunDir + v);
    c += uSunColor * pow(max(dot(n, h), 0.0), 40.0) * (0.12 + 0.5 * sheen) * sh;
    if (sheen > 0.0) {
        float fresnel = pow(1.0 - max(dot(n, v), 0.0), 3.0);
        c = mix(c, uHorizon * 0.85, sheen * (0.2 + 0.8 * fresnel));
    }
    // Lit lamps and windows shine in the lamps' colour.
    c = mix(c, uLampColor * 1.15, clamp(vGlow * uLampGlow, 0.0, 1.0));
#ifdef MIRROR_SURFACE
    vec3 refl = texture(uReflection, (gl_FragCoord.xy - uViewOrigin) * uInvViewport).rgb;
    c = mix(c, refl, uReflectivity);
#endif
    c = mix(c, uFogColor, fog);
    fragColor = vec4(c, alpha);
}
)";

// Builds the world position from the instance columns just as kSceneVertex does; a change to one
// has to be made in the other, or shadows part from the things that cast them. Here uViewProj is
// the light's matrix: for shadowAt() to find the matching depth, it must be the one the scene
// program gets as uLightViewProj. Locations 1, 2 and 7 are not read, so colours and texture
// coordinates have no effect on a shadow.
inline constexpr const char* kShadowVertex = R"(
layout(location = 0) in vec3 aPos;
layout(location = 3) in vec4 iM0;
layout(location = 4) in vec4 iM1;
layout(location = 5) in vec4 iM2;
layout(location = 6) in vec4 iM3;
uniform mat4 uViewProj;
void main() { gl_Position = uViewProj * (mat4(iM0, iM1, iM2, iM3) * vec4(aPos, 1.0)); }
)";

// The colour is a constant because only the depth matters, and that comes from the rasteriser. An
// ES program still needs a fragment stage to link. With no texture read and no discard, anything
// drawn through it casts the shadow of its full shape: a dashed line would cast an unbroken one, a
// see-through texture a solid one.
inline constexpr const char* kShadowFragment = R"(
out vec4 fragColor;
void main() { fragColor = vec4(1.0); }
)";

// Draw three vertices starting at 0, with no attributes: the corners (-1,-1), (3,-1) and (-1,3)
// make one triangle that covers the whole screen without a diagonal seam. With z equal to w the
// sky lands at depth 1, the far plane, so against a depth buffer cleared to 1 it passes a
// less-or-equal test but not a strict less.
inline constexpr const char* kSkyVertex = R"(
uniform mat4 uInvViewProj;
out vec4 vNear;
out vec4 vFar;
void main() {
    vec2 p = vec2(gl_VertexID == 1 ? 3.0 : -1.0, gl_VertexID == 2 ? 3.0 : -1.0);
    // The points on the near and far planes behind each corner, still homogeneous: they vary
    // linearly over the screen, so each pixel's own come out exact.
    vNear = uInvViewProj * vec4(p, -1.0, 1.0);
    vFar = uInvViewProj * vec4(p, 1.0, 1.0);
    gl_Position = vec4(p, 1.0, 1.0);
}
)";

// The divisions by w belong here, per pixel, after interpolation. The square root makes the colour
// change fastest near the horizon: at dir.y 0.25 it is already halfway to the zenith's. The disc
// is full within about 2 degrees of uSunDir and gone by about 3. The 0.001 keeps a black uSunColor
// from dividing by zero. About one star cell in forty passes the 0.975 test, and its star sits
// between 0.2 and 0.8 of the cell, so that the border does not cut it.
inline constexpr const char* kSkyFragment = R"(
in vec4 vNear;
in vec4 vFar;
uniform vec3 uSunDir;
uniform vec3 uSunColor;
uniform float uSunDisc;
uniform float uStars;
uniform vec3 uZenith;
uniform vec3 uHorizon;
uniform vec3 uGround;
out vec4 fragColor;
float hash(vec2 p) {
    vec3 q = fract(vec3(p.xyx) * 0.1031);
    q += dot(q, q.yzx + 33.33);
    return fract((q.x + q.y) * q.z);
}
void main() {
    vec3 dir = normalize(vFar.xyz / vFar.w - vNear.xyz / vNear.w);
    vec3 c = dir.y > 0.0 ? mix(uHorizon, uZenith, sqrt(dir.y)) : mix(uHorizon, uGround, sqrt(-dir.y));
    // The sun (or the moon) and the glow round it, in its own light's hue.
    float s = max(dot(dir, uSunDir), 0.0);
    float s2 = s * s, s4 = s2 * s2, s10 = s4 * s4 * s2;
    vec3 tint = uSunColor / max(max(uSunColor.r, uSunColor.g), max(uSunColor.b, 0.001));
    c += mix(vec3(1.0, 0.93, 0.78), tint, 0.6) * (smoothstep(0.9986, 0.9994, s) * 1.4 + s10 * 0.16) * uSunDisc;
    if (uStars > 0.0 && dir.y > 0.03) {
        vec2 g = dir.xz / (dir.y + 0.35) * 80.0;
        vec2 cell = floor(g);
        float h = hash(cell);
        if (h > 0.975) {
            vec2 at = vec2(hash(cell + 1.7), hash(cell + 3.1)) * 0.6 + 0.2;
            float d = length(fract(g) - at);
            c += vec3(0.95, 0.95, 1.0) * uStars * smoothstep(0.14, 0.0, d) * smoothstep(0.03, 0.25, dir.y);
        }
    }
    fragColor = vec4(c, 1.0);
}
)";

// Maps pixels with a bottom-left origin to clip space: on a 1280 x 720 uScreen, (640, 180) becomes
// (0, -0.5). A uScreen side of zero would divide by zero. The mode travels with the vertex, so
// art, text and shadows can share a draw call, but all corners of a quad must carry the same one,
// or the interpolated value would cross the fragment shader's thresholds. The fragment shader
// multiplies vColor straight into premultiplied output, so aColor has to be premultiplied too:
// half-transparent white is 0.5 in all four channels.
inline constexpr const char* kUiVertex = R"(
layout(location = 0) in vec2 aPos;
layout(location = 1) in vec2 aUv;
layout(location = 2) in vec4 aColor;
layout(location = 3) in float aMode;
uniform vec2 uScreen;
out vec2 vUv;
out vec4 vColor;
out float vMode;
void main() {
    vUv = aUv;
    vColor = aColor;
    vMode = aMode;
    gl_Position = vec4(aPos / uScreen * 2.0 - 1.0, 0.0, 1.0);
}
)";

// Modes: 0 premultiplied art, 1 signed-distance text, 2 its soft shadow, 3 a straight-alpha texture.
inline constexpr const char* kUiFragment = R"(
in vec2 vUv;
in vec4 vColor;
in float vMode;
uniform sampler2D uTex;
out vec4 fragColor;
void main() {
    vec4 t = texture(uTex, vUv);
    if (vMode < 0.5) {
        fragColor = t * vColor;
    } else if (vMode < 2.5) {
        float d = t.a;
        float w = max(fwidth(d) * 0.7, 0.01);
        float a = vMode < 1.5 ? smoothstep(0.5 - w, 0.5 + w, d) : smoothstep(0.22, 0.62, d) * 0.55;
        fragColor = vColor * a;
    } else {
        fragColor = vec4(t.rgb * t.a, t.a) * vColor;
    }
}
)";

} // namespace kb::gl::shaders
