// The floor: round matte or mirror discs with a radial fade, the studio sweep, the light-shadow
// catcher and the soft contact shadow drawn from below.
import {
  CanvasTexture,
  CircleGeometry,
  Color,
  DoubleSide,
  BufferGeometry,
  Float32BufferAttribute,
  Group,
  HalfFloatType,
  Mesh,
  MeshDepthMaterial,
  MeshStandardMaterial,
  OrthographicCamera,
  PlaneGeometry,
  Scene,
  ShaderMaterial,
  ShadowMaterial,
  Vector2,
  WebGLRenderTarget,
  type Camera,
  type Texture,
  type WebGLRenderer,
} from "three";
import { Reflector } from "three/examples/jsm/objects/Reflector.js";
import type { SceneStage } from "../sceneDocument";
import { CONTACT_SHADOW_WEIGHTS } from "./viewportMath";

let fadeTexture: Texture | null = null;

/** White to 0.18, #8c8c8c at 0.34, #262626 at 0.5, black from 0.62. */
function radialFade(): Texture {
  if (fadeTexture) return fadeTexture;
  const canvas = document.createElement("canvas");
  canvas.width = 256;
  canvas.height = 256;
  const ctx = canvas.getContext("2d")!;
  const g = ctx.createRadialGradient(128, 128, 0, 128, 128, 128);
  g.addColorStop(0, "#ffffff");
  g.addColorStop(0.18, "#ffffff");
  g.addColorStop(0.34, "#8c8c8c");
  g.addColorStop(0.5, "#262626");
  g.addColorStop(0.62, "#000000");
  g.addColorStop(1, "#000000");
  ctx.fillStyle = g;
  ctx.fillRect(0, 0, 256, 256);
  fadeTexture = new CanvasTexture(canvas);
  return fadeTexture;
}

const REFLECTOR_SHADER = {
  name: "talvoy-blended-reflector",
  uniforms: {
    color: { value: null as Color | null },
    tDiffuse: { value: null as Texture | null },
    textureMatrix: { value: null },
    fadeMap: { value: null as Texture | null },
    tDiffuseBlur: { value: null as Texture | null },
    mirror: { value: 0.6 },
    mixStrength: { value: 1 },
    mixBlur: { value: 0 },
    roughness: { value: 1 },
    opacity: { value: 1 },
  },
  vertexShader: /* glsl */ `
uniform mat4 textureMatrix;
varying vec4 vUv;
varying vec2 vPlaneUv;
#include <common>
#include <logdepthbuf_pars_vertex>
void main() {
  vUv = textureMatrix * vec4(position, 1.0);
  vPlaneUv = uv;
  gl_Position = projectionMatrix * modelViewMatrix * vec4(position, 1.0);
  #include <logdepthbuf_vertex>
}`,
  fragmentShader: /* glsl */ `
uniform vec3 color;
uniform sampler2D tDiffuse;
uniform sampler2D tDiffuseBlur;
uniform sampler2D fadeMap;
uniform float mirror;
uniform float mixStrength;
uniform float mixBlur;
uniform float roughness;
uniform float opacity;
varying vec4 vUv;
varying vec2 vPlaneUv;
#include <logdepthbuf_pars_fragment>
void main() {
  #include <logdepthbuf_fragment>
  vec4 reflection = texture2DProj(tDiffuse, vUv);
  if (mixBlur > 0.0) reflection = mix(reflection, texture2DProj(tDiffuseBlur, vUv), min(1.0, mixBlur * roughness));
  float amount = clamp(mirror, 0.0, 1.0) * clamp(reflection.a, 0.0, 1.0);
  vec3 reflected = reflection.rgb / max(reflection.a, 0.001);
  vec3 base = color * (1.0 - amount);
  vec3 outgoing = base + reflected * amount * mixStrength;
  gl_FragColor = vec4(outgoing, opacity * texture2D(fadeMap, vPlaneUv).g);
  #include <tonemapping_fragment>
  #include <colorspace_fragment>
}`,
};

/** One pass of a four-tap Kawase blur, its taps `kernel` + 0.5 texels away diagonally. */
const KAWASE_SHADER = {
  uniforms: { tDiffuse: { value: null as Texture | null }, texel: { value: new Vector2() }, kernel: { value: 0 } },
  vertexShader: /* glsl */ `
uniform vec2 texel;
uniform float kernel;
varying vec2 vTap[4];
void main() {
  vec2 uv = position.xy * 0.5 + 0.5;
  vec2 d = texel * (kernel + 0.5);
  vTap[0] = uv + vec2(-d.x, d.y);
  vTap[1] = uv + d;
  vTap[2] = uv + vec2(d.x, -d.y);
  vTap[3] = uv - d;
  gl_Position = vec4(position.xy, 0.0, 1.0);
}`,
  fragmentShader: /* glsl */ `
uniform sampler2D tDiffuse;
varying vec2 vTap[4];
void main() {
  gl_FragColor = 0.25 * (texture2D(tDiffuse, vTap[0]) + texture2D(tDiffuse, vTap[1]) + texture2D(tDiffuse, vTap[2]) + texture2D(tDiffuse, vTap[3]));
}`,
};

const KAWASE_KERNELS = [0, 1, 2, 2, 3];

/**
 * The mirror's blurred copy: Kawase passes over the reflection, the taps spaced by one over the
 * kernel's width and height in texture units. The copy is smooth, so a quarter of the mirror's
 * resolution holds it; each pass costs a sixteenth of one at full size.
 */
function blurredReflection(resolution: number, width: number, height: number) {
  const size = Math.max(128, Math.round(resolution / 4));
  const targets = [0, 1].map(() => new WebGLRenderTarget(size, size, { type: HalfFloatType }));
  for (const t of targets) t.texture.generateMipmaps = false;
  const material = new ShaderMaterial(KAWASE_SHADER);
  material.uniforms.texel!.value = new Vector2(1 / width, 1 / height);
  const quad = new Mesh(new PlaneGeometry(2, 2), material);
  quad.frustumCulled = false;
  const scene = new Scene().add(quad);
  const camera = new OrthographicCamera(-1, 1, 1, -1, 0, 1);
  let last = targets[0]!;
  return {
    texture: () => last.texture,
    run(renderer: WebGLRenderer, source: Texture) {
      const previous = renderer.getRenderTarget();
      let input = source;
      KAWASE_KERNELS.forEach((kernel, i) => {
        last = targets[i % 2]!;
        material.uniforms.tDiffuse!.value = input;
        material.uniforms.kernel!.value = kernel;
        renderer.setRenderTarget(last);
        renderer.render(scene, camera);
        input = last.texture;
      });
      renderer.setRenderTarget(previous);
    },
    dispose() {
      for (const t of targets) t.dispose();
      material.dispose();
      quad.geometry.dispose();
    },
  };
}

/** The studio sweep: a profile in (height, depth) drawn as a ribbon from x = −45 to 45. */
function sweepGeometry(): BufferGeometry {
  const profile: [number, number][] = [[0, 30], [0, -2]];
  for (let i = 1; i <= 24; i += 1) {
    const t = (i / 24) * (Math.PI / 2);
    profile.push([7 - 7 * Math.cos(t), -2 - 7 * Math.sin(t)]);
  }
  profile.push([45, -9]);
  const positions: number[] = [];
  const uvs: number[] = [];
  profile.forEach(([h, d], i) => {
    positions.push(-45, h, d, 45, h, d);
    uvs.push(0, i / (profile.length - 1), 1, i / (profile.length - 1));
  });
  const index: number[] = [];
  for (let i = 0; i < profile.length - 1; i += 1) {
    const a = i * 2;
    index.push(a, a + 1, a + 2, a + 1, a + 3, a + 2);
  }
  const g = new BufferGeometry();
  g.setAttribute("position", new Float32BufferAttribute(positions, 3));
  g.setAttribute("uv", new Float32BufferAttribute(uvs, 2));
  g.setIndex(index);
  g.computeVertexNormals();
  return g;
}

export interface FloorHandle {
  group: Group;
  /** Meshes the floor clicks select. */
  pickables: Mesh[];
  update(renderer: WebGLRenderer, scene: Scene, camera: Camera): void;
  dispose(): void;
}

const BLUR_SHADER = (direction: "h" | "v") => ({
  uniforms: { tDiffuse: { value: null as Texture | null }, step: { value: 1 / 256 } },
  vertexShader: "varying vec2 vUv; void main(){ vUv = uv; gl_Position = vec4(position.xy, 0.0, 1.0); }",
  fragmentShader: `uniform sampler2D tDiffuse; uniform float step; varying vec2 vUv;
void main(){
  float w[5]; w[0]=${CONTACT_SHADOW_WEIGHTS[0]}; w[1]=${CONTACT_SHADOW_WEIGHTS[1]}; w[2]=${CONTACT_SHADOW_WEIGHTS[2]}; w[3]=${CONTACT_SHADOW_WEIGHTS[3]}; w[4]=${CONTACT_SHADOW_WEIGHTS[4]};
  vec2 d = ${direction === "h" ? "vec2(step, 0.0)" : "vec2(0.0, step)"};
  vec4 sum = texture2D(tDiffuse, vUv) * w[4];
  for (int i = 0; i < 4; i++) {
    float o = float(4 - i);
    sum += texture2D(tDiffuse, vUv - d * o) * w[i];
    sum += texture2D(tDiffuse, vUv + d * o) * w[i];
  }
  gl_FragColor = sum;
}`,
});

/** The soft contact shadow: depth of the objects on layer 2 seen from below, blurred twice. */
function contactShadow(stage: SceneStage) {
  const size = 1024;
  const targetA = new WebGLRenderTarget(size, size, { type: HalfFloatType });
  const targetB = new WebGLRenderTarget(size, size, { type: HalfFloatType });
  targetA.texture.generateMipmaps = false;
  targetB.texture.generateMipmaps = false;
  const group = new Group();
  group.position.y = 0.01;
  const camera = new OrthographicCamera(-8, 8, 8, -8, 0, 5);
  camera.rotation.x = Math.PI / 2;
  camera.layers.set(2);
  group.add(camera);
  const depth = new MeshDepthMaterial();
  depth.onBeforeCompile = (shader) => {
    shader.fragmentShader = shader.fragmentShader.replace(
      "gl_FragColor = vec4( vec3( 1.0 - fragCoordZ ), opacity );",
      "gl_FragColor = vec4( vec3( 0.0 ), 1.0 - fragCoordZ );",
    );
  };
  depth.depthTest = false;
  depth.depthWrite = false;
  const plane = new Mesh(
    new PlaneGeometry(16, 16).rotateX(-Math.PI / 2),
    new ShaderMaterial({
      transparent: true,
      depthWrite: false,
      uniforms: { map: { value: targetA.texture }, opacity: { value: stage.shadowOpacity } },
      vertexShader: "varying vec2 vUv; void main(){ vUv = uv; gl_Position = projectionMatrix * modelViewMatrix * vec4(position, 1.0); }",
      fragmentShader:
        "uniform sampler2D map; uniform float opacity; varying vec2 vUv; void main(){ float a = texture2D(map, vec2(vUv.x, 1.0 - vUv.y)).a; gl_FragColor = vec4(0.0, 0.0, 0.0, clamp(a * 3.0 * opacity, 0.0, 1.0)); }",
    }),
  );
  plane.renderOrder = 1;
  group.add(plane);
  const blurScene = new Scene();
  const quad = new Mesh(new PlaneGeometry(2, 2));
  quad.frustumCulled = false;
  blurScene.add(quad);
  const horizontal = new ShaderMaterial(BLUR_SHADER("h"));
  const vertical = new ShaderMaterial(BLUR_SHADER("v"));
  const blurCamera = new OrthographicCamera(-1, 1, 1, -1, 0, 1);
  const blur = (renderer: WebGLRenderer, step: number) => {
    quad.material = horizontal;
    horizontal.uniforms.tDiffuse!.value = targetA.texture;
    horizontal.uniforms.step!.value = step;
    renderer.setRenderTarget(targetB);
    renderer.render(blurScene, blurCamera);
    quad.material = vertical;
    vertical.uniforms.tDiffuse!.value = targetB.texture;
    vertical.uniforms.step!.value = step;
    renderer.setRenderTarget(targetA);
    renderer.render(blurScene, blurCamera);
  };
  const b = Math.min(stage.shadowBlur, 3);
  return {
    group,
    update(renderer: WebGLRenderer, scene: Scene) {
      const background = scene.background;
      const fog = scene.fog;
      const previousTarget = renderer.getRenderTarget();
      const clear = renderer.getClearAlpha();
      scene.background = null;
      scene.fog = null;
      scene.overrideMaterial = depth;
      plane.visible = false;
      renderer.setClearAlpha(0);
      renderer.setRenderTarget(targetA);
      renderer.clear();
      renderer.render(scene, camera);
      scene.overrideMaterial = null;
      blur(renderer, b / 256);
      blur(renderer, (0.4 * b) / 256);
      plane.visible = true;
      renderer.setRenderTarget(previousTarget);
      renderer.setClearAlpha(clear);
      scene.background = background;
      scene.fog = fog;
    },
    dispose() {
      targetA.dispose();
      targetB.dispose();
      depth.dispose();
      horizontal.dispose();
      vertical.dispose();
      plane.geometry.dispose();
      (plane.material as ShaderMaterial).dispose();
    },
  };
}

/** Builds the floor of a stage; null when nothing is drawn. */
export function buildFloor(stage: SceneStage, chroma: boolean): FloorHandle | null {
  if (chroma || !stage.visible || stage.type === "none") return null;
  const group = new Group();
  group.position.y = stage.positionY;
  const pickables: Mesh[] = [];
  const disposables: { dispose(): void }[] = [];
  let reflector: Reflector | null = null;
  const disc = () => new CircleGeometry(40, 96).rotateX(-Math.PI / 2);
  if (stage.type === "reflective") {
    const resolution = Math.max(1024, stage.reflectionResolution);
    reflector = new Reflector(disc(), {
      textureWidth: resolution,
      textureHeight: resolution,
      multisample: 4,
      shader: REFLECTOR_SHADER,
    } as ConstructorParameters<typeof Reflector>[1]);
    const material = reflector.material as ShaderMaterial;
    material.transparent = true;
    material.depthWrite = false;
    material.uniforms.color!.value = new Color(stage.color);
    material.uniforms.fadeMap!.value = radialFade();
    material.uniforms.mirror!.value = stage.reflection;
    material.uniforms.mixStrength!.value = stage.reflectionStrength / 1.5;
    material.uniforms.opacity!.value = stage.opacity;
    material.uniforms.roughness!.value = stage.roughness;
    const blur = stage.reflectionBlur;
    if (blur > 0) {
      const copy = blurredReflection(resolution, (300 * blur * resolution) / 512, (120 * blur * resolution) / 512);
      disposables.push(copy);
      material.uniforms.mixBlur!.value = Math.min(1, blur * 6) / Math.max(stage.roughness, 0.05);
      material.uniforms.tDiffuseBlur!.value = copy.texture();
      const mirror = reflector;
      const drawMirror = mirror.onBeforeRender;
      mirror.onBeforeRender = function blurAfterMirror(renderer, ...rest) {
        drawMirror.call(mirror, renderer, ...rest);
        copy.run(renderer, mirror.getRenderTarget().texture);
        material.uniforms.tDiffuseBlur!.value = copy.texture();
      };
    }
    reflector.userData.floor = true;
    group.add(reflector);
    pickables.push(reflector);
  } else if (stage.type === "matte") {
    const mesh = new Mesh(
      disc(),
      new MeshStandardMaterial({ color: stage.color, transparent: true, opacity: stage.opacity, alphaMap: radialFade(), depthWrite: false, roughness: stage.roughness }),
    );
    mesh.receiveShadow = true;
    group.add(mesh);
    pickables.push(mesh);
  } else if (stage.type === "studio") {
    const mesh = new Mesh(
      sweepGeometry(),
      new MeshStandardMaterial({ color: stage.color, roughness: stage.roughness, opacity: stage.opacity, transparent: stage.opacity < 1, side: DoubleSide }),
    );
    mesh.receiveShadow = true;
    group.add(mesh);
    pickables.push(mesh);
  }
  if (stage.lightShadow && stage.lightShadowOpacity > 0) {
    const catcher = new ShadowMaterial({ opacity: stage.lightShadowOpacity, polygonOffset: true, polygonOffsetFactor: -4, polygonOffsetUnits: -4 });
    const geometry = stage.type === "studio" ? sweepGeometry() : new PlaneGeometry(60, 60).rotateX(-Math.PI / 2);
    const mesh = new Mesh(geometry, catcher);
    mesh.receiveShadow = true;
    group.add(mesh);
    pickables.push(mesh);
  }
  const contact = stage.shadowOpacity > 0 ? contactShadow(stage) : null;
  if (contact) {
    group.add(contact.group);
    disposables.push(contact);
  }
  return {
    group,
    pickables,
    update(renderer, scene) {
      contact?.update(renderer, scene);
    },
    dispose() {
      for (const d of disposables) d.dispose();
      group.traverse((o) => {
        const mesh = o as Mesh;
        if (mesh.isMesh) {
          mesh.geometry.dispose();
          (mesh.material as { dispose(): void }).dispose();
        }
      });
      reflector?.dispose();
    },
  };
}

export const floorPlaneSize = new Vector2(60, 60);
