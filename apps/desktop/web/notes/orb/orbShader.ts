// The orb's shaders (GLSL ES 3.0 through three's ShaderMaterial).

export const ORB_VERTEX_SHADER = /* glsl */ `
out vec2 vUv;
void main() {
  vUv = uv;
  gl_Position = projectionMatrix * modelViewMatrix * vec4(position, 1.0);
}
`;

export const ORB_FRAGMENT_SHADER = /* glsl */ `
precision highp float;
uniform float uTime;
uniform float uAnimation;
uniform float uInverted;
uniform float uOffsets[7];
uniform vec3 uColor1;
uniform vec3 uColor2;
uniform float uInputVolume;
uniform float uOutputVolume;
uniform float uOpacity;
uniform sampler2D uPerlinTexture;
in vec2 vUv;
out vec4 outColor;

const float PI = 3.14159265358979;
const float TWO_PI = 6.28318530717959;

float noiseAt(vec2 p) { return texture(uPerlinTexture, p).r; }

vec2 hash2(vec2 k) {
  return fract(sin(vec2(dot(k, vec2(127.1, 311.7)), dot(k, vec2(269.5, 183.3)))) * 43758.5453);
}

float noise2D(vec2 p) {
  vec2 i = floor(p);
  vec2 f = fract(p);
  vec2 w = f * f * (3.0 - 2.0 * f);
  float a = dot(hash2(i), f);
  float b = dot(hash2(i + vec2(1.0, 0.0)), f - vec2(1.0, 0.0));
  float c = dot(hash2(i + vec2(0.0, 1.0)), f - vec2(0.0, 1.0));
  float d = dot(hash2(i + vec2(1.0, 1.0)), f - vec2(1.0, 1.0));
  return 0.5 + 0.5 * mix(mix(a, b, w.x), mix(c, d, w.x), w.y);
}

float ringNoise(vec3 A, float scale, float t) {
  return mix(noise2D(scale * vec2(A.x, t)), noise2D(scale * vec2(A.y, t)), A.z);
}

vec3 colorRamp(float L) {
  vec3 lavender = vec3(0.949, 0.929, 0.965);
  if (L < 0.33) return mix(lavender, uColor1, 3.0 * L);
  if (L < 0.66) return mix(uColor1, uColor2, 3.0 * (L - 0.33));
  return mix(uColor2, vec3(1.0), 3.0 * (L - 0.66));
}

void main() {
  vec2 p = 2.0 * vUv - 1.0;
  float r = length(p);
  float theta = atan(p.y, p.x);
  if (theta < 0.0) theta += TWO_PI;
  float a = theta / TWO_PI;
  vec3 A = vec3(a, fract(a + 0.5) + 1.0, abs(theta / PI - 1.0));

  float tau = 0.03 * r - 0.2 * uAnimation;
  float flow = mix(noiseAt(vec2(tau, A.x / 2.0)), noiseAt(vec2(tau, A.y / 2.0)), A.z);
  float thetaP = theta + (flow - 0.5) * mix(0.08, 0.25, uOutputVolume);

  float c = 1.0;
  for (int i = 0; i < 7; i++) {
    float C = float(i) * PI / 2.0 + 0.5 * sin(uTime / 20.0 + uOffsets[i]);
    float n = noiseAt(vec2(fract(C + 0.05 * uTime), 0.5));
    float w = 0.5 + 0.3 * n;
    float h = n * mix(3.5, 2.5, uInputVolume);
    float d = min(abs(thetaP - C), min(abs(thetaP + TWO_PI - C), abs(thetaP - TWO_PI - C)));
    float q = (d * d) / (w * w) + (r * r) / max(h * h, 1e-6);
    float edge = 1.0 - smoothstep(0.4, 1.0, q);
    if (h > 0.0 && edge > 0.0) {
      float g = (d / w + 1.0) / 2.0;
      if (i - (i / 2) * 2 == 1) g = 1.0 - g;
      g = mix(0.5, g, 0.1);
      c = mix(c, g, 0.85 * edge);
    }
  }

  float t = 0.1 * uTime;
  float v = uInputVolume;
  float R1 = 1.0 + 0.45 * 2.5 * (ringNoise(A, 5.0, t) - 0.5);
  float R2 = 0.9 + 0.2 * 5.0 * (ringNoise(A, 6.0, t) - 0.5);
  float a1 = r + 0.15 * v >= R1 ? mix(0.2, 0.6, v) : 0.0;
  float a2 = smoothstep(R2 - 0.05, R2 + 0.05, r + 0.2 * v) * mix(0.15, 0.45, v);
  float alpha = max(a1, a2);
  c = 1.0 - (1.0 - c) * (1.0 - alpha);

  float L = uInverted > 0.5 ? 1.0 - c : c;
  outColor = vec4(colorRamp(L), uOpacity);
}
`;
