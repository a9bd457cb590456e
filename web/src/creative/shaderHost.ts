// The one WebGL 1 host that compiles and draws every shader layer of the page.
import {
  authorLineLog,
  fragmentSource,
  programKey,
  reservedUniformError,
  STANDARD_INPUTS,
  uniformNumbers,
  uniformType,
  VERTEX_SOURCE,
  type UniformValue,
} from "./shaderSource";

export const NEEDS_WEBGL = "Shader layers need WebGL";
const MAX_PROGRAMS = 32;

interface Compiled {
  program?: WebGLProgram;
  error?: string;
  locations: Map<string, WebGLUniformLocation | null>;
}

export interface ShaderDraw {
  code: string;
  uniforms: Record<string, UniformValue>;
  width: number;
  height: number;
  time: number;
  channels: (TexImageSource | undefined)[];
  target: HTMLCanvasElement | OffscreenCanvas;
}

export class ShaderHost {
  readonly canvas: HTMLCanvasElement;
  private gl: WebGLRenderingContext | null;
  private lost = false;
  private quad: WebGLBuffer | null = null;
  private programs = new Map<string, Compiled>();
  private textures = new WeakMap<object, WebGLTexture>();

  constructor(canvas: HTMLCanvasElement = document.createElement("canvas")) {
    this.canvas = canvas;
    this.gl = canvas.getContext("webgl", { alpha: true, premultipliedAlpha: true, preserveDrawingBuffer: true });
    if (!this.gl) throw new Error(NEEDS_WEBGL);
    canvas.addEventListener("webglcontextlost", (event) => {
      event.preventDefault();
      this.lost = true;
      this.programs.clear();
      this.textures = new WeakMap();
      this.quad = null;
    });
    canvas.addEventListener("webglcontextrestored", () => {
      this.lost = false;
      this.makeQuad();
    });
    this.makeQuad();
  }

  get programCount(): number {
    return this.programs.size;
  }

  private makeQuad(): void {
    const gl = this.gl!;
    this.quad = gl.createBuffer();
    gl.bindBuffer(gl.ARRAY_BUFFER, this.quad);
    gl.bufferData(gl.ARRAY_BUFFER, new Float32Array([-1, -1, 1, -1, -1, 1, 1, 1]), gl.STATIC_DRAW);
  }

  private compileShader(type: number, source: string): { shader?: WebGLShader; log?: string } {
    const gl = this.gl!;
    const shader = gl.createShader(type)!;
    gl.shaderSource(shader, source);
    gl.compileShader(shader);
    if (gl.getShaderParameter(shader, gl.COMPILE_STATUS)) return { shader };
    const log = gl.getShaderInfoLog(shader) || "Shader did not compile";
    gl.deleteShader(shader);
    return { log };
  }

  private build(code: string, uniforms: Record<string, UniformValue>): Compiled {
    const reserved = reservedUniformError(uniforms);
    if (reserved) return { error: reserved, locations: new Map() };
    const gl = this.gl!;
    const vertex = this.compileShader(gl.VERTEX_SHADER, VERTEX_SOURCE);
    if (!vertex.shader) return { error: vertex.log!.trim(), locations: new Map() };
    const fragment = this.compileShader(gl.FRAGMENT_SHADER, fragmentSource(code, uniforms));
    if (!fragment.shader) {
      gl.deleteShader(vertex.shader);
      return { error: authorLineLog(fragment.log!, uniforms), locations: new Map() };
    }
    const program = gl.createProgram()!;
    gl.attachShader(program, vertex.shader);
    gl.attachShader(program, fragment.shader);
    gl.bindAttribLocation(program, 0, "position");
    gl.linkProgram(program);
    gl.deleteShader(vertex.shader);
    gl.deleteShader(fragment.shader);
    if (!gl.getProgramParameter(program, gl.LINK_STATUS)) {
      const error = (gl.getProgramInfoLog(program) || "Shader did not link").trim();
      gl.deleteProgram(program);
      return { error, locations: new Map() };
    }
    const locations = new Map<string, WebGLUniformLocation | null>();
    for (const name of [...STANDARD_INPUTS, ...Object.keys(uniforms)]) locations.set(name, gl.getUniformLocation(program, name));
    return { program, locations };
  }

  private compiled(code: string, uniforms: Record<string, UniformValue>): Compiled {
    const key = programKey(code, uniforms);
    let entry = this.programs.get(key);
    if (entry) return entry;
    try {
      entry = this.build(code, uniforms);
    } catch (e) {
      entry = { error: e instanceof Error ? e.message : String(e), locations: new Map() };
    }
    this.programs.set(key, entry);
    if (this.programs.size > MAX_PROGRAMS) {
      const [oldest, old] = this.programs.entries().next().value!;
      if (old.program) this.gl!.deleteProgram(old.program);
      this.programs.delete(oldest);
    }
    return entry;
  }

  /** An error text, or nothing when the program compiles (or while the context is lost). */
  check(code: string, uniforms: Record<string, UniformValue>): string | undefined {
    if (this.lost) return undefined;
    return this.compiled(code, uniforms).error;
  }

  private texture(picture: TexImageSource): WebGLTexture {
    const gl = this.gl!;
    let texture = this.textures.get(picture);
    if (texture) return texture;
    texture = gl.createTexture()!;
    gl.bindTexture(gl.TEXTURE_2D, texture);
    gl.pixelStorei(gl.UNPACK_FLIP_Y_WEBGL, true);
    gl.texImage2D(gl.TEXTURE_2D, 0, gl.RGBA, gl.RGBA, gl.UNSIGNED_BYTE, picture);
    gl.texParameteri(gl.TEXTURE_2D, gl.TEXTURE_MIN_FILTER, gl.LINEAR);
    gl.texParameteri(gl.TEXTURE_2D, gl.TEXTURE_MAG_FILTER, gl.LINEAR);
    gl.texParameteri(gl.TEXTURE_2D, gl.TEXTURE_WRAP_S, gl.CLAMP_TO_EDGE);
    gl.texParameteri(gl.TEXTURE_2D, gl.TEXTURE_WRAP_T, gl.CLAMP_TO_EDGE);
    this.textures.set(picture, texture);
    return texture;
  }

  /** Draws into `target`; answers an error text, or nothing. */
  draw(job: ShaderDraw): string | undefined {
    const target = job.target;
    target.width = job.width;
    target.height = job.height;
    const ctx = target.getContext("2d") as CanvasRenderingContext2D | OffscreenCanvasRenderingContext2D | null;
    ctx?.clearRect(0, 0, job.width, job.height);
    if (this.lost) return undefined;
    const entry = this.compiled(job.code, job.uniforms);
    if (!entry.program) return entry.error;
    const gl = this.gl!;
    this.canvas.width = job.width;
    this.canvas.height = job.height;
    gl.viewport(0, 0, job.width, job.height);
    gl.clearColor(0, 0, 0, 0);
    gl.clear(gl.COLOR_BUFFER_BIT);
    gl.useProgram(entry.program);
    const at = (name: string) => entry.locations.get(name) ?? null;
    gl.uniform3f(at("iResolution"), job.width, job.height, 1);
    gl.uniform1f(at("iTime"), job.time);
    gl.uniform1f(at("iFrame"), Math.round(30 * job.time));
    job.channels.slice(0, 2).forEach((picture, unit) => {
      if (!picture) return;
      gl.activeTexture(gl.TEXTURE0 + unit);
      gl.bindTexture(gl.TEXTURE_2D, this.texture(picture));
      gl.uniform1i(at(`iChannel${unit}`), unit);
    });
    for (const [name, value] of Object.entries(job.uniforms)) {
      const numbers = uniformNumbers(value);
      const location = at(name);
      switch (uniformType(value)) {
        case "float":
          gl.uniform1f(location, numbers[0]!);
          break;
        case "vec2":
          gl.uniform2fv(location, numbers);
          break;
        case "vec3":
          gl.uniform3fv(location, numbers);
          break;
        case "vec4":
          gl.uniform4fv(location, numbers);
          break;
      }
    }
    gl.bindBuffer(gl.ARRAY_BUFFER, this.quad);
    gl.enableVertexAttribArray(0);
    gl.vertexAttribPointer(0, 2, gl.FLOAT, false, 0, 0);
    gl.drawArrays(gl.TRIANGLE_STRIP, 0, 4);
    ctx?.drawImage(this.canvas, 0, 0);
    return undefined;
  }
}

let shared: ShaderHost | undefined;

/** The page's one shader host, made on first use. */
export function shaderHost(): ShaderHost {
  shared ??= new ShaderHost();
  return shared;
}
