#pragma once
// GLSL sources, written for the common subset of GLSL ES 3.00 and GLSL 3.30 core (the header from
// shaderHeader() picks the version). Normals are taken from screen-space derivatives of the world
// position, which gives the flat-shaded low-poly look without normals in the vertex data and
// stays right under any non-uniform scale.

namespace kb::gl::shaders {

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
out vec3 vWorld;
out vec2 vUv;
out vec3 vAlbedo;
out float vAlpha;
void main() {
    vec4 w = mat4(iM0, iM1, iM2, iM3) * vec4(aPos, 1.0);
    vWorld = w.xyz;
    vUv = aUv;
    if (iColor.a < 0.0) {
        vAlbedo = aColor.rgb;
        vAlpha = 1.0;
    } else {
        vAlbedo = mix(aColor.rgb, iColor.rgb, aColor.a);
        vAlpha = iColor.a;
    }
    gl_Position = uViewProj * w;
}
)";

inline constexpr const char* kSceneFragment = R"(
in vec3 vWorld;
in vec2 vUv;
in vec3 vAlbedo;
in float vAlpha;
uniform vec3 uEye;
uniform vec3 uSunDir;
uniform vec3 uSunColor;
uniform vec3 uSkyAmbient;
uniform vec3 uGroundAmbient;
uniform mat4 uLightViewProj;
uniform sampler2DShadow uShadowMap;
uniform float uShadowOn;
uniform vec2 uShadowTexel;
uniform float uShadowSoft;
uniform sampler2D uTex;
uniform float uHasTex;
uniform vec4 uClipPlane;
uniform vec3 uFogColor;
uniform float uFogDensity;
uniform float uGrain;
#ifdef MIRROR_SURFACE
uniform sampler2D uReflection;
uniform vec2 uInvViewport;
uniform vec2 uViewOrigin;
uniform float uReflectivity;
#endif
out vec4 fragColor;

float shadowAt(vec3 p, vec3 n) {
    vec4 l = uLightViewProj * vec4(p + n * 0.06, 1.0);
    vec3 s = l.xyz / l.w * 0.5 + 0.5;
    if (s.x <= 0.0 || s.x >= 1.0 || s.y <= 0.0 || s.y >= 1.0 || s.z >= 1.0) return 1.0;
    float z = s.z - 0.0012;
    if (uShadowSoft < 0.5) return texture(uShadowMap, vec3(s.xy, z));
    // Four filtered taps half a texel apart: a softer edge for the price of four lookups.
    float sum = texture(uShadowMap, vec3(s.xy + vec2(-0.5, -0.5) * uShadowTexel, z));
    sum += texture(uShadowMap, vec3(s.xy + vec2(0.5, -0.5) * uShadowTexel, z));
    sum += texture(uShadowMap, vec3(s.xy + vec2(-0.5, 0.5) * uShadowTexel, z));
    sum += texture(uShadowMap, vec3(s.xy + vec2(0.5, 0.5) * uShadowTexel, z));
    return sum * 0.25;
}

float hash(vec2 p) { return fract(sin(dot(p, vec2(127.1, 311.7))) * 43758.5453); }
float valueNoise(vec2 p) {
    vec2 i = floor(p), f = fract(p);
    vec2 u = f * f * (3.0 - 2.0 * f);
    return mix(mix(hash(i), hash(i + vec2(1.0, 0.0)), u.x), mix(hash(i + vec2(0.0, 1.0)), hash(i + vec2(1.0, 1.0)), u.x), u.y);
}

void main() {
#ifdef CLIP_PLANE
    // Only the mirror's pass clips; without a discard the other passes keep early depth tests.
    if (dot(vec4(vWorld, 1.0), uClipPlane) < 0.0) discard;
#endif
    vec3 n = normalize(cross(dFdx(vWorld), dFdy(vWorld)));
    vec3 toEye = uEye - vWorld;
    if (dot(n, toEye) < 0.0) n = -n;
    vec3 albedo = vAlbedo;
    float alpha = vAlpha;
    if (uHasTex > 0.5) {
        vec4 t = texture(uTex, vUv);
        albedo *= t.rgb;
        alpha *= t.a;
    }
    if (uGrain > 0.5) {
        // Asphalt: fine grain and broad, faint patches, fixed to the world.
        float g = valueNoise(vWorld.xz * 7.0) * 0.7 + valueNoise(vWorld.xz * 0.5) * 0.3;
        albedo *= 0.93 + 0.1 * g;
    }
    float ndl = max(dot(n, uSunDir), 0.0);
    float sh = uShadowOn > 0.5 ? shadowAt(vWorld, n) : 1.0;
    vec3 ambient = mix(uGroundAmbient, uSkyAmbient, n.y * 0.5 + 0.5);
    vec3 c = albedo * (ambient + uSunColor * ndl * sh);
    vec3 h = normalize(uSunDir + normalize(toEye));
    c += uSunColor * pow(max(dot(n, h), 0.0), 40.0) * 0.12 * sh;
#ifdef MIRROR_SURFACE
    vec3 refl = texture(uReflection, (gl_FragCoord.xy - uViewOrigin) * uInvViewport).rgb;
    c = mix(c, refl, uReflectivity);
#endif
    float fog = 1.0 - exp(-uFogDensity * length(toEye));
    c = mix(c, uFogColor, clamp(fog, 0.0, 1.0));
    fragColor = vec4(c, alpha);
}
)";

inline constexpr const char* kShadowVertex = R"(
layout(location = 0) in vec3 aPos;
layout(location = 3) in vec4 iM0;
layout(location = 4) in vec4 iM1;
layout(location = 5) in vec4 iM2;
layout(location = 6) in vec4 iM3;
uniform mat4 uViewProj;
void main() { gl_Position = uViewProj * (mat4(iM0, iM1, iM2, iM3) * vec4(aPos, 1.0)); }
)";

inline constexpr const char* kShadowFragment = R"(
out vec4 fragColor;
void main() { fragColor = vec4(1.0); }
)";

inline constexpr const char* kSkyVertex = R"(
out vec2 vNdc;
void main() {
    vec2 p = vec2(gl_VertexID == 1 ? 3.0 : -1.0, gl_VertexID == 2 ? 3.0 : -1.0);
    vNdc = p;
    gl_Position = vec4(p, 1.0, 1.0);
}
)";

inline constexpr const char* kSkyFragment = R"(
in vec2 vNdc;
uniform mat4 uInvViewProj;
uniform vec3 uSunDir;
uniform vec3 uZenith;
uniform vec3 uHorizon;
uniform vec3 uGround;
out vec4 fragColor;
void main() {
    vec4 a = uInvViewProj * vec4(vNdc, -1.0, 1.0);
    vec4 b = uInvViewProj * vec4(vNdc, 1.0, 1.0);
    vec3 dir = normalize(b.xyz / b.w - a.xyz / a.w);
    vec3 c = dir.y > 0.0 ? mix(uHorizon, uZenith, pow(dir.y, 0.55)) : mix(uHorizon, uGround, pow(-dir.y, 0.35));
    float s = max(dot(dir, uSunDir), 0.0);
    c += vec3(1.0, 0.93, 0.78) * (pow(s, 900.0) * 1.4 + pow(s, 10.0) * 0.16);
    fragColor = vec4(c, 1.0);
}
)";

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
