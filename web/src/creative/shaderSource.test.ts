import { describe, expect, it } from "vitest";
import {
  animatedUniforms,
  authorLineLog,
  fragmentSource,
  programKey,
  uniformNumbers,
  uniformType,
  type UniformValue,
} from "./shaderSource";

describe("shader source", () => {
  it.each([
    [1.5, "float", [1.5]],
    [[1, 2], "vec2", [1, 2]],
    [[1, 2, 3, 4], "vec4", [1, 2, 3, 4]],
    ["#ff8000", "vec3", [1, 128 / 255, 0]],
  ] as const)("declares %j as %s", (value, type, numbers) => {
    expect(uniformType(value)).toBe(type);
    expect(uniformNumbers(value)).toEqual(numbers);
  });

  it("maps driver line numbers to the author's whatever the uniforms", () => {
    const cases: Record<string, UniformValue>[] = [{}, { a: 1, b: "#ffffff", c: [1, 2] }];
    for (const uniforms of cases) {
      const source = fragmentSource("line one\nline two", uniforms);
      const driverLine = source.split("\n").indexOf("line two") + 1;
      expect(authorLineLog(`ERROR: 0:${driverLine}: 'x' : syntax error\n`, uniforms)).toBe("ERROR: line 2: 'x' : syntax error");
    }
  });

  it("animates only numeric uniforms and keys programs by names and types", () => {
    expect(animatedUniforms({ a: 1, c: "#ffffff", v: [1, 2] }, { a: 5, c: 0.3, v: 9 })).toEqual({ a: 5, c: "#ffffff", v: [1, 2] });
    expect(programKey("x", { a: 1 })).toBe(programKey("x", { a: 7 }));
    expect(programKey("x", { a: 1 })).not.toBe(programKey("x", { a: [1, 2] }));
  });
});
