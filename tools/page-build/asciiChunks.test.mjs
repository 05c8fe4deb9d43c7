import { parseAst } from "rollup/parseAst";
import { describe, expect, it } from "vitest";
import { asciiChunks, asciiRegexLiteral, asciiRegexLiterals, firstNonAscii } from "./asciiChunks.mjs";

const isAscii = (text) => /^[\x00-\x7f]*$/.test(text);
// eslint-disable-next-line no-new-func
const evaluate = (literal) => new Function(`return ${literal};`)();

describe("asciiRegexLiteral", () => {
  // Each literal, and texts it must match (or not) exactly as before.
  const cases = [
    { literal: "/[-–—]$/", texts: ["a–", "a—", "a-", "a", "–a"] },
    { literal: "/[‘’`]/g", texts: ["it’s", "‘x’", "plain"] },
    { literal: "/^[\\p{L}\\p{M}'’-]+$/u", texts: ["don’t", "café", "a b", "’"] },
    { literal: "/\\s*[–—]+\\s*|\\s*-{2,}\\s*/", texts: ["A – B", "A -- B", "A-B"] },
    { literal: "/\\–x/", texts: ["–x", "\\–x", "x"] },
    { literal: "/[🔑x]/", texts: ["🔑", "\ud83d", "x", "y"] },
    { literal: "/^🔑$/u", texts: ["🔑", "\ud83d\udd11\ud83d"] },
    { literal: "/[🔑x]/v", texts: ["🔑", "x", "y"] },
    { literal: "/\\\\’/", texts: ["\\’", "’"] },
    { literal: "/caf\\u00e9|é/i", texts: ["CAFÉ", "É"] },
  ];
  it.each(cases)("$literal becomes ASCII and matches the same texts", ({ literal, texts }) => {
    const escaped = asciiRegexLiteral(literal);
    expect(isAscii(escaped)).toBe(true);
    const before = evaluate(literal);
    const after = evaluate(escaped);
    expect(after.flags).toBe(before.flags);
    for (const text of texts) {
      before.lastIndex = 0;
      after.lastIndex = 0;
      expect([text, after.exec(text)?.[0]]).toEqual([text, before.exec(text)?.[0]]);
    }
  });

  it("leaves an ASCII literal as written", () => {
    expect(asciiRegexLiteral("/a\\/b[\\]]\\u2013/gi")).toBe("/a\\/b[\\]]\\u2013/gi");
  });
});

describe("asciiRegexLiterals", () => {
  it("escapes only the regular expression literals of a chunk", () => {
    const code = [
      'const a = /[–—]/g, b = "x / y –", c = `t –`;',
      "export const f = (s) => s.replace(/[‘’]/g, \"'\").split(a).length / 2;",
      "export const g = (s) => /^é+$/u.test(s) ? b + c : 1 / 3;",
    ].join("\n");
    const out = asciiRegexLiterals(code, parseAst);
    expect(out).toContain('"x / y –"');
    expect(out).toContain("`t –`");
    expect(out).not.toMatch(/\/[^/\n]*[–—‘’é][^/\n]*\/[gu]/);
    const run = (text) => new Function(`${text.replace(/export /g, "")}; return [f("‘a’—b"), g("éé"), g("e")];`)();
    expect(run(out)).toEqual(run(code));
  });

  it("answers a chunk without such literals as it is", () => {
    const code = 'const s = "–"; export default /a/;';
    expect(asciiRegexLiterals(code, parseAst)).toBe(code);
    expect(asciiRegexLiterals("export const n = 1;", () => expect.unreachable())).toBe("export const n = 1;");
  });
});

describe("the plugin", () => {
  const entry = (code) => ({ type: "chunk", isEntry: true, fileName: "assets/index.js", imports: [], code });
  const run = (code) => {
    const warnings = [];
    const plugin = asciiChunks();
    const context = { parse: parseAst, warn: (message) => warnings.push(message) };
    const rendered = plugin.renderChunk.handler.call(context, code);
    const final = rendered ? rendered.code : code;
    plugin.generateBundle.call(context, {}, { "assets/index.js": entry(final) });
    return { final, warnings };
  };

  it("runs after minification and leaves an ASCII start-up chunk", () => {
    expect(asciiChunks().renderChunk.order).toBe("post");
    const { final, warnings } = run("export const d = /[-–—]$/;");
    expect(isAscii(final)).toBe(true);
    expect(warnings).toEqual([]);
  });

  it("warns, with the place, when a start-up chunk still holds a character beyond ASCII", () => {
    const { warnings } = run('export const d = 1;\nexport const s = "x–";');
    expect(warnings).toHaveLength(1);
    expect(warnings[0]).toContain("assets/index.js");
    expect(warnings[0]).toContain("2:20");
    expect(firstNonAscii("abc")).toBeNull();
  });
});
