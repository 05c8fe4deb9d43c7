import { describe, expect, it } from "vitest";
import { forbiddenAtStartup, startupChunkGuard, startupChunks } from "./startupChunkGuard.mjs";

const chunk = (fileName, modules, { isEntry = false, imports = [], dynamicImports = [] } = {}) => ({
  type: "chunk",
  fileName,
  isEntry,
  imports,
  dynamicImports,
  modules: Object.fromEntries(modules.map((id) => [id, { renderedLength: 1 }])),
});
const bundleOf = (...items) => Object.fromEntries(items.map((item) => [item.fileName, item]));
const NM = "/repo/node_modules";

describe("start-up chunk guard", () => {
  it("follows static imports from the entry, never dynamic ones", () => {
    const bundle = bundleOf(
      chunk("index.js", ["/repo/ui/main.tsx"], { isEntry: true, imports: ["vendor.js"], dynamicImports: ["pdf.js"] }),
      chunk("vendor.js", [`${NM}/react/index.js`], { imports: ["shared.js"] }),
      chunk("shared.js", ["/repo/ui/screenplay/model.ts"]),
      chunk("pdf.js", [`${NM}/pdf-lib/es/index.js`]),
      { type: "asset", fileName: "index.css" },
    );
    expect(startupChunks(bundle).map((c) => c.fileName).sort()).toEqual(["index.js", "shared.js", "vendor.js"]);
    expect(forbiddenAtStartup(bundle)).toEqual([]);
  });

  it.each([
    [`${NM}/pdf-lib/es/index.js`, "pdf-lib"],
    [`${NM}/@pdf-lib/fontkit/dist/fontkit.es.js`, "fontkit"],
    [`${NM}/unpdf/dist/pdfjs.mjs`, "PDF.js"],
    [`${NM}/pdfjs-dist/build/pdf.mjs`, "PDF.js"],
    [`${NM}/harper.js/dist/harper.js`, "harper.js"],
    ["/repo/ui/layout/buildScreenplayPdf.ts", "PDF writer"],
    ["/repo/ui/formats/finalDraftWriter.ts", "Final Draft"],
    ["/repo/ui/layout/pageMap.ts", "screenplay layout"],
    ["/repo/ui/layout/lineBreaks.ts", "screenplay layout"],
    ["/repo/ui/formats/emphasis.ts", "screenplay layout"],
    ["/repo/ui/layout/ReadView.tsx", "read view"],
    ["/repo/ui/formats/docxToFountain.ts?commonjs-proxy", "Word"],
    [`${NM}/@codemirror/search/dist/index.js`, "search"],
    [`${NM}/@codemirror/autocomplete/dist/index.js`, "completion"],
    [`${NM}/@codemirror/lint/dist/index.js`, "lint"],
    ["/repo/ui/editor/proofreading/proofreader.ts", "proofreader"],
    ["/repo/ui/sync/SyncConflictDialog.tsx", "dialog"],
    ["/repo/ui/workspace/sheets/CastSheet.tsx", "sheets"],
    ["/repo/ui/workspace/sprints/TalentSet.tsx", "sprint drawings"],
  ])("finds %s in a chunk the entry imports statically", (module, named) => {
    const bundle = bundleOf(
      chunk("index.js", ["/repo/ui/main.tsx"], { isEntry: true, imports: ["late.js"] }),
      chunk("late.js", [module]),
    );
    const found = forbiddenAtStartup(bundle);
    expect(found).toHaveLength(1);
    expect(found[0]).toMatchObject({ chunk: "late.js", module });
    expect(found[0].what).toContain(named);
  });

  it("fails the build with the module's name, and when there is no entry to check", () => {
    const plugin = startupChunkGuard();
    const errors = [];
    const context = { error: (message) => errors.push(message) };
    plugin.generateBundle.call(context, {}, bundleOf(chunk("index.js", [`${NM}/pdf-lib/es/index.js`], { isEntry: true })));
    plugin.generateBundle.call(context, {}, bundleOf(chunk("late.js", ["/repo/ui/main.tsx"])));
    expect(errors[0]).toMatch(/index\.js: pdf-lib .*node_modules\/pdf-lib/);
    expect(errors[1]).toMatch(/no entry chunk/);
  });
});
