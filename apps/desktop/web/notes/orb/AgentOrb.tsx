// The study assistant's animated disc on WebGL 2. The scene is built once per
// orb; every frame only changes the shader's inputs.
import { useEffect, useRef } from "react";
import * as THREE from "three";
import { createLogger } from "@shell/lib/logger";
import { cn } from "@shell/lib/cn";
import perlinNoiseUrl from "./perlin-noise.png?url";
import { ORB_FRAGMENT_SHADER, ORB_VERTEX_SHADER } from "./orbShader";
import {
  hexToLinear,
  initialOrbState,
  orbFrameStep,
  type OrbAgentState,
  type OrbInputs,
  petalPhases,
  randomSeed,
  type VolumeMode,
} from "./orbMath";

export type { OrbAgentState, VolumeMode } from "./orbMath";

const log = createLogger("AgentOrb");

export interface AgentOrbProps {
  colors?: [string, string];
  colorsRef?: React.RefObject<[string, string] | null | undefined>;
  resizeDebounce?: number;
  seed?: number;
  agentState?: OrbAgentState;
  volumeMode?: VolumeMode;
  manualInput?: number;
  manualOutput?: number;
  inputVolumeRef?: React.RefObject<number | null | undefined>;
  outputVolumeRef?: React.RefObject<number | null | undefined>;
  getInputVolume?: () => number;
  getOutputVolume?: () => number;
  className?: string;
}

const DEFAULT_COLORS: [string, string] = ["#CADCFC", "#A0B9D1"];
export const DISC_RADIUS = 3.5;
export const DISC_SEGMENTS = 64;
export const CAMERA_DISTANCE = 5;
export const CAMERA_FOV = 75;

/** A WebGL 2 context for the canvas, or null where there is none. */
export function webgl2Context(canvas: HTMLCanvasElement): WebGL2RenderingContext | null {
  try {
    return canvas.getContext("webgl2", {
      alpha: true,
      premultipliedAlpha: true,
      antialias: true,
      powerPreference: "high-performance",
    }) as WebGL2RenderingContext | null;
  } catch {
    return null;
  }
}

export function AgentOrb({
  colors = DEFAULT_COLORS,
  colorsRef,
  resizeDebounce = 100,
  seed,
  agentState = null,
  volumeMode = "auto",
  manualInput,
  manualOutput,
  inputVolumeRef,
  outputVolumeRef,
  getInputVolume,
  getOutputVolume,
  className,
}: AgentOrbProps) {
  const boxRef = useRef<HTMLDivElement>(null);
  const canvasRef = useRef<HTMLCanvasElement>(null);
  // Often-changing properties go through a reference so they never rebuild the scene.
  const live = useRef({
    colorsRef,
    agentState,
    volumeMode,
    manualInput,
    manualOutput,
    inputVolumeRef,
    outputVolumeRef,
    getInputVolume,
    getOutputVolume,
  });
  live.current = {
    colorsRef,
    agentState,
    volumeMode,
    manualInput,
    manualOutput,
    inputVolumeRef,
    outputVolumeRef,
    getInputVolume,
    getOutputVolume,
  };
  const colorsKey = `${colors[0]}|${colors[1]}`;
  const targetColors = useRef(colors);
  const colorsChanged = useRef(false);
  useEffect(() => {
    targetColors.current = colors;
    colorsChanged.current = true;
    // eslint-disable-next-line react-hooks/exhaustive-deps -- keyed by the colour values, not the array's identity
  }, [colorsKey]);
  const seedRef = useRef(seed ?? randomSeed());

  useEffect(() => {
    const canvas = canvasRef.current;
    const box = boxRef.current;
    if (!canvas || !box) return;
    const gl = webgl2Context(canvas);
    if (!gl) {
      box.dataset.orb = "no-webgl2";
      return;
    }
    box.dataset.orb = "webgl2";

    let renderer: THREE.WebGLRenderer;
    try {
      renderer = new THREE.WebGLRenderer({
        canvas,
        context: gl,
        alpha: true,
        premultipliedAlpha: true,
        antialias: true,
      });
    } catch (error) {
      log.warn("WebGL renderer could not start", error);
      box.dataset.orb = "no-webgl2";
      return;
    }
    renderer.toneMapping = THREE.NoToneMapping;
    renderer.outputColorSpace = THREE.LinearSRGBColorSpace;
    renderer.setClearColor(0x000000, 0);

    const scene = new THREE.Scene();
    const camera = new THREE.PerspectiveCamera(CAMERA_FOV, 1, 0.1, 1000);
    camera.position.set(0, 0, CAMERA_DISTANCE);
    camera.lookAt(0, 0, 0);

    const state = initialOrbState(targetColors.current);
    const texture = new THREE.Texture();
    const uniforms = {
      uTime: { value: state.time },
      uAnimation: { value: state.animation },
      uInverted: { value: document.documentElement.classList.contains("dark") ? 1 : 0 },
      uOffsets: { value: petalPhases(seedRef.current) },
      uColor1: { value: new THREE.Vector3(...state.color1) },
      uColor2: { value: new THREE.Vector3(...state.color2) },
      uInputVolume: { value: 0 },
      uOutputVolume: { value: 0 },
      uOpacity: { value: 0 },
      uPerlinTexture: { value: texture },
    };
    const material = new THREE.ShaderMaterial({
      glslVersion: THREE.GLSL3,
      vertexShader: ORB_VERTEX_SHADER,
      fragmentShader: ORB_FRAGMENT_SHADER,
      uniforms,
      transparent: true,
      depthWrite: false,
    });
    const geometry = new THREE.CircleGeometry(DISC_RADIUS, DISC_SEGMENTS);
    scene.add(new THREE.Mesh(geometry, material));

    let disposed = false;
    new THREE.TextureLoader().load(
      perlinNoiseUrl,
      (loaded) => {
        if (disposed) {
          loaded.dispose();
          return;
        }
        loaded.colorSpace = THREE.NoColorSpace;
        loaded.wrapS = loaded.wrapT = THREE.RepeatWrapping;
        loaded.minFilter = THREE.LinearMipmapLinearFilter;
        loaded.magFilter = THREE.LinearFilter;
        loaded.generateMipmaps = true;
        loaded.needsUpdate = true;
        uniforms.uPerlinTexture.value = loaded;
      },
      undefined,
      (error) => log.warn("Orb noise image could not be loaded", error),
    );

    const measure = () => {
      const w = Math.max(1, box.clientWidth);
      const h = Math.max(1, box.clientHeight);
      renderer.setPixelRatio(Math.min(2, Math.max(1, window.devicePixelRatio || 1)));
      renderer.setSize(w, h, false);
      camera.aspect = w / h;
      camera.updateProjectionMatrix();
    };
    measure();
    let resizeTimer: ReturnType<typeof setTimeout> | null = null;
    const resizeObserver =
      typeof ResizeObserver === "undefined"
        ? null
        : new ResizeObserver(() => {
            if (resizeTimer) clearTimeout(resizeTimer);
            resizeTimer = setTimeout(measure, resizeDebounce);
          });
    resizeObserver?.observe(box);

    const themeObserver = new MutationObserver(() => {
      uniforms.uInverted.value = document.documentElement.classList.contains("dark") ? 1 : 0;
    });
    themeObserver.observe(document.documentElement, { attributes: true, attributeFilter: ["class"] });

    const motionQuery = window.matchMedia?.("(prefers-reduced-motion: reduce)");
    let reducedMotion = motionQuery?.matches ?? false;
    const onMotion = (e: MediaQueryListEvent) => {
      reducedMotion = e.matches;
    };
    motionQuery?.addEventListener?.("change", onMotion);

    let contextLost = false;
    const loseExtension = gl.getExtension("WEBGL_lose_context");
    const onLost = (event: Event) => {
      event.preventDefault();
      contextLost = true;
      setTimeout(() => loseExtension?.restoreContext(), 1);
    };
    const onRestored = () => {
      contextLost = false;
    };
    canvas.addEventListener("webglcontextlost", onLost);
    canvas.addEventListener("webglcontextrestored", onRestored);

    let frame = 0;
    let last: number | null = null;
    const step = (now: number) => {
      frame = requestAnimationFrame(step);
      const dt = last === null ? 0 : (now - last) / 1000;
      last = now;
      const l = live.current;
      if (colorsChanged.current) {
        colorsChanged.current = false;
        state.target1 = hexToLinear(targetColors.current[0]);
        state.target2 = hexToLinear(targetColors.current[1]);
      }
      const inputs: OrbInputs = {
        colorOverride: l.colorsRef?.current ?? null,
        reducedMotion,
        volumeMode: l.volumeMode,
        agentState: l.agentState ?? null,
        manualInput: l.manualInput,
        manualOutput: l.manualOutput,
        inputVolumeRef: l.inputVolumeRef?.current,
        outputVolumeRef: l.outputVolumeRef?.current,
        getInputVolume: l.getInputVolume,
        getOutputVolume: l.getOutputVolume,
      };
      orbFrameStep(state, dt, inputs);
      uniforms.uTime.value = state.time;
      uniforms.uAnimation.value = state.animation;
      uniforms.uOpacity.value = state.opacity;
      uniforms.uInputVolume.value = state.inputVolume;
      uniforms.uOutputVolume.value = state.outputVolume;
      uniforms.uColor1.value.set(...state.color1);
      uniforms.uColor2.value.set(...state.color2);
      if (!contextLost) renderer.render(scene, camera);
    };
    frame = requestAnimationFrame(step);

    return () => {
      disposed = true;
      cancelAnimationFrame(frame);
      if (resizeTimer) clearTimeout(resizeTimer);
      resizeObserver?.disconnect();
      themeObserver.disconnect();
      motionQuery?.removeEventListener?.("change", onMotion);
      canvas.removeEventListener("webglcontextlost", onLost);
      canvas.removeEventListener("webglcontextrestored", onRestored);
      geometry.dispose();
      material.dispose();
      (uniforms.uPerlinTexture.value as THREE.Texture).dispose();
      renderer.dispose();
    };
  }, [resizeDebounce]);

  return (
    <div ref={boxRef} className={cn(className ?? "relative h-full w-full")} data-orb="pending">
      <canvas ref={canvasRef} className="absolute inset-0 block h-full w-full" aria-hidden="true" />
    </div>
  );
}
