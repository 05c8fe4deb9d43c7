import { describe, expect, it, vi } from "vitest";
import { buildWorkspaceMenus, type MenuModelInput } from "./menuModel";
import type { MenuEntry, WorkspaceMenu } from "./menuTypes";

const READ_ONLY = "Being edited on Laptop. Take over to change this.";

function input(overrides: Partial<MenuModelInput> = {}): MenuModelInput {
  return {
    files: {
      onNew: vi.fn(),
      onOpen: vi.fn(),
      onSave: vi.fn(),
      onSaveAs: vi.fn(),
      recent: [],
      onOpenRecent: vi.fn(),
    },
    app: { onAbout: vi.fn(), onCheckForUpdates: vi.fn(), onShowLog: vi.fn() },
    onImportClick: vi.fn(),
    onDownloadFountain: vi.fn(),
    onExportPdf: vi.fn(),
    onExportFdx: vi.fn(),
    highlightParts: [],
    webFeatureReason: "Sign in required",
    history: { canUndo: true, canRedo: false },
    onUndo: vi.fn(),
    onRedo: vi.fn(),
    mode: "write",
    hasBreakdown: true,
    onModeChange: vi.fn(),
    switches: { screenplayTyping: true, screenplayLayout: true, fitWidth: false, spellCheck: false },
    onToggle: vi.fn(),
    theme: "dark",
    onThemeChange: vi.fn(),
    onHelp: vi.fn(),
    ...overrides,
  };
}

/**
 * One line per row: submenus indented under their row, "✓" for checked rows, "[-]" for unchecked
 * check rows, the shortcut after "|", a disabled row's reason after "—" ("— off" without one).
 */
function outline(entries: readonly MenuEntry[], indent = ""): string[] {
  return entries.flatMap((entry) => {
    switch (entry.kind) {
      case "separator":
        return [`${indent}---`];
      case "heading":
        return [`${indent}# ${entry.label}`];
      case "submenu":
        return [`${indent}${entry.label}${entry.detail ? ` (${entry.detail})` : ""} ▸`, ...outline(entry.entries, `${indent}  `)];
      default: {
        const mark = entry.checked === undefined ? "" : entry.checked ? "✓ " : "[-] ";
        const shortcut = entry.shortcut ? ` | ${entry.shortcut}` : "";
        const disabled = entry.disabled ? ` — ${entry.disabledReason ?? "off"}` : "";
        return [`${indent}${mark}${entry.label}${shortcut}${disabled}`];
      }
    }
  });
}

const menu = (menus: WorkspaceMenu[], label: string) => outline(menus.find((m) => m.label === label)?.entries ?? []);

describe("the menu model", () => {
  it("a new script with nothing recent: the whole desktop menu bar", () => {
    const menus = buildWorkspaceMenus(input());
    expect(menus.map((m) => m.label)).toEqual(["File", "Edit", "View", "Help"]);
    expect(menu(menus, "File")).toEqual([
      "New | Cmd/Ctrl+N",
      "Open… | Cmd/Ctrl+O",
      "---",
      "Save | Cmd/Ctrl+S",
      "Save As… | Cmd/Ctrl+Shift+S",
      "---",
      "Edit details… — Sign in required",
      "---",
      "Import ▸",
      "  Fountain…",
      "  Final Draft (.fdx)…",
      "  PDF…",
      "  Word (.docx)…",
      "  Plain text (.txt)…",
      "Export ▸",
      "  Fountain",
      "  PDF",
      "  Final Draft (.fdx)",
      "Version ▸",
      "  Save new version… — Sign in required",
      "  Manage versions… — Sign in required",
      "Publish ▸",
      "  Publish current draft… — Sign in required",
    ]);
    expect(menu(menus, "Edit")).toEqual(["Undo | Cmd/Ctrl+Z", "Redo | Cmd/Ctrl+Shift+Z — off"]);
    expect(menu(menus, "View")).toEqual([
      "✓ Write",
      "[-] Read",
      "[-] Cast",
      "[-] Locations",
      "---",
      "✓ Screenplay typing",
      "✓ Screenplay layout",
      "[-] Fit width",
      "---",
      "[-] Check spelling",
      "---",
      "Editor theme (Quill Dark) ▸",
      "  # Light",
      "  [-] Daylight",
      "  [-] Paper White",
      "  [-] Solarized",
      "  [-] Sunset Glow",
      "  # Dark",
      "  [-] Aurora",
      "  [-] Dracula",
      "  [-] Midnight",
      "  [-] Ocean Depths",
      "  ✓ Quill Dark",
      "  [-] Slate Mono",
    ]);
    expect(menu(menus, "Help")).toEqual([
      "Fountain syntax reference…",
      "---",
      "Check for Updates…",
      "Show Log…",
      "About QuillFrame Writer…",
    ]);
  });

  it.each([
    {
      state: "recent files listed under Open Recent, after Open",
      overrides: {
        files: { ...input().files!, recent: [{ path: "/s/a.fountain", label: "a.fountain" }, { path: "/s/b.fountain", label: "b.fountain · Synced with QuillFrame" }] },
      },
      menuLabel: "File",
      slice: [0, 5],
      expected: ["New | Cmd/Ctrl+N", "Open… | Cmd/Ctrl+O", "Open Recent ▸", "  a.fountain", "  b.fountain · Synced with QuillFrame"],
    },
    {
      state: "read-only: import and edit refused with the reason, shortcuts kept",
      overrides: { readOnlyReason: READ_ONLY },
      menuLabel: "Edit",
      slice: [0, 2],
      expected: [`Undo | Cmd/Ctrl+Z — ${READ_ONLY}`, `Redo | Cmd/Ctrl+Shift+Z — ${READ_ONLY}`],
    },
    {
      state: "read-only: Check spelling refused",
      overrides: { readOnlyReason: READ_ONLY },
      menuLabel: "View",
      slice: [9, 10],
      expected: [`[-] Check spelling — ${READ_ONLY}`],
    },
    {
      state: "no breakdown: no Cast mode",
      overrides: { hasBreakdown: false, mode: "preview" as const },
      menuLabel: "View",
      slice: [0, 3],
      expected: ["[-] Write", "✓ Read", "[-] Locations"],
    },
    {
      state: "an account connected: the web entries point at the web site",
      overrides: { webFeatureReason: "On the website" },
      menuLabel: "File",
      slice: [6, 7],
      expected: ["Edit details… — On the website"],
    },
    {
      state: "a stored Aurora theme is checked and named",
      overrides: { theme: "aurora" as const },
      menuLabel: "View",
      slice: [11, 12],
      expected: ["Editor theme (Aurora) ▸"],
    },
  ])("$state", ({ overrides, menuLabel, slice, expected }) => {
    expect(menu(buildWorkspaceMenus(input(overrides)), menuLabel).slice(slice[0], slice[1])).toEqual(expected);
  });

  it("read-only replaces every import entry and the version and publish entries, and Save still saves", () => {
    const state = input({ readOnlyReason: READ_ONLY });
    const file = buildWorkspaceMenus(state)[0];
    const lines = outline(file.entries);
    expect(lines.filter((l) => l.startsWith("  ") && l.includes("…") && !l.includes("Manage")).every((l) => l.endsWith(READ_ONLY))).toBe(true);
    expect(lines).toContain("  Manage versions… — Sign in required");
    const save = file.entries.find((e) => e.kind === undefined && e.label === "Save");
    (save as { onClick: () => void }).onClick();
    expect(state.files!.onSave).toHaveBeenCalledOnce();
    const fountain = (file.entries.find((e) => e.kind === "submenu" && e.label === "Import") as { entries: Array<{ onClick: () => void }> }).entries[0];
    fountain.onClick();
    expect(state.onImportClick).not.toHaveBeenCalled();
  });

  it("a script without scenes or characters still offers Cast (the breakdown exists), and parts make the PDF entry name them", () => {
    const state = input({ highlightParts: ["ANNA", "BOB"] });
    const menus = buildWorkspaceMenus(state);
    expect(menu(menus, "View")).toContain("[-] Cast");
    const exports = menus[0].entries.find((e) => e.kind === "submenu" && e.label === "Export") as { entries: Array<{ label: string; onClick: () => void }> };
    const pdf = exports.entries[1];
    expect(pdf.label).toBe("PDF (ANNA, BOB highlighted)");
    pdf.onClick();
    expect(state.onExportPdf).toHaveBeenCalledWith({ highlightParts: ["ANNA", "BOB"] });
  });

  it("the actions reach their handlers: import types, recent file, modes, switches, theme, help", () => {
    const state = input({ files: { ...input().files!, recent: [{ path: "/s/a.fountain", label: "a.fountain" }] } });
    const menus = buildWorkspaceMenus(state);
    const all = (entries: readonly MenuEntry[]): Array<{ label: string; onClick: () => void }> =>
      entries.flatMap((e) => (e.kind === "submenu" ? all(e.entries) : e.kind === undefined || e.kind === "action" ? [e] : []));
    const click = (label: string) => all(menus.flatMap((m) => m.entries)).find((e) => e.label === label)!.onClick();
    click("Word (.docx)…");
    click("a.fountain");
    click("Read");
    click("Fit width");
    click("Check spelling");
    click("Paper White");
    click("Fountain syntax reference…");
    click("Show Log…");
    expect(state.onImportClick).toHaveBeenCalledWith(".docx");
    expect(state.files!.onOpenRecent).toHaveBeenCalledWith("/s/a.fountain");
    expect(state.onModeChange).toHaveBeenCalledWith("preview");
    expect(state.onToggle).toHaveBeenNthCalledWith(1, "fitWidth");
    expect(state.onToggle).toHaveBeenNthCalledWith(2, "spellCheck");
    expect(state.onThemeChange).toHaveBeenCalledWith("paper");
    expect(state.onHelp).toHaveBeenCalledWith("fountain");
    expect(state.app!.onShowLog).toHaveBeenCalledOnce();
  });

  it("without files, exports, web reason or app: File is left out and Help has only the syntax reference", () => {
    const menus = buildWorkspaceMenus(
      input({ files: undefined, onImportClick: undefined, onDownloadFountain: undefined, onExportPdf: undefined, onExportFdx: undefined, webFeatureReason: undefined, app: undefined }),
    );
    expect(menus.map((m) => m.label)).toEqual(["Edit", "View", "Help"]);
    expect(menu(menus, "Help")).toEqual(["Fountain syntax reference…"]);
  });

  it("no update client: no Check for Updates; an account and sync entries join the File menu", () => {
    const menus = buildWorkspaceMenus(
      input({
        app: {
          onAbout: vi.fn(),
          onShowLog: vi.fn(),
          account: { label: "Account…", onOpen: vi.fn() },
          sync: [{ label: "Sync now", onClick: vi.fn() }, { label: "Stop syncing…", disabledReason: "Not synced" }],
        },
      }),
    );
    expect(menu(menus, "Help")).toEqual(["Fountain syntax reference…", "---", "Show Log…", "About QuillFrame Writer…"]);
    expect(menu(menus, "File").slice(-4)).toEqual(["---", "Account…", "Sync now", "Stop syncing… — Not synced"]);
  });
});
