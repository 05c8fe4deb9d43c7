// The menu bar's menus as a pure function of what the workspace knows at this moment. Nothing here
// keeps state: the workspace rebuilds the menus whenever one of these inputs changes.
import { describeHighlightedParts } from "../layout/readingParts";
import {
  DARK_EDITOR_THEMES,
  EDITOR_THEME_LABELS,
  LIGHT_EDITOR_THEMES,
  type EditorThemeId,
} from "../themes/themeIds";
import type { HelpTopic } from "./HelpDialog";
import {
  MODE_LABELS,
  WORKSPACE_MODES,
  type AppMenuModel,
  type FilesMenuModel,
  type HistoryAvailability,
  type MenuAction,
  type MenuEntry,
  type WorkspaceMenu,
  type WorkspaceMode,
} from "./menuTypes";

export type SwitchName = "screenplayTyping" | "screenplayLayout" | "fitWidth" | "spellCheck";

export interface MenuModelInput {
  files?: FilesMenuModel;
  app?: AppMenuModel;
  onImportClick?: (accept: string) => void;
  onDownloadFountain?: () => void;
  onExportPdf?: (options?: { highlightParts: readonly string[] }) => void;
  onExportFdx?: () => void;
  /** The read view's part selection (ids); a PDF export highlights them. */
  highlightParts: readonly string[];
  /** Why the web edition's features are not here; none leaves their entries out. */
  webFeatureReason?: string;
  /** Set while the script may not be changed here. */
  readOnlyReason?: string;
  history: HistoryAvailability;
  onUndo: () => void;
  onRedo: () => void;
  mode: WorkspaceMode;
  hasBreakdown: boolean;
  onModeChange: (mode: WorkspaceMode) => void;
  switches: Readonly<Record<SwitchName, boolean>>;
  onToggle: (name: SwitchName) => void;
  theme: EditorThemeId;
  onThemeChange: (theme: EditorThemeId) => void;
  onHelp: (topic: HelpTopic) => void;
}

const SEPARATOR: MenuEntry = { kind: "separator" };

const IMPORT_TYPES: ReadonlyArray<[string, string]> = [
  ["Fountain…", ".fountain"],
  ["Final Draft (.fdx)…", ".fdx"],
  ["PDF…", ".pdf"],
  ["Word (.docx)…", ".docx"],
  ["Plain text (.txt)…", ".txt"],
];

const nothing = () => {};

/** A web-edition feature that this program does not have: shown disabled with the reason. */
function unavailable(label: string, reason: string): MenuAction {
  return { label, onClick: nothing, disabled: true, disabledReason: reason };
}

/** While read-only an entry that would change the script is shown disabled with the read-only reason. */
function guarded(entry: MenuAction, readOnlyReason: string | undefined): MenuAction {
  if (readOnlyReason === undefined) return entry;
  return { ...entry, onClick: nothing, disabled: true, disabledReason: readOnlyReason };
}

function submenu(label: string, entries: MenuEntry[], detail?: string): MenuEntry[] {
  if (entries.length === 0) return [];
  return [detail === undefined ? { kind: "submenu", label, entries } : { kind: "submenu", label, detail, entries }];
}

function fileMenu(input: MenuModelInput): MenuEntry[] {
  const { files, app, webFeatureReason: webReason, readOnlyReason } = input;
  const entries: MenuEntry[] = [];
  if (files) {
    entries.push({ label: "New", shortcut: "Cmd/Ctrl+N", onClick: files.onNew });
    entries.push({ label: "Open…", shortcut: "Cmd/Ctrl+O", onClick: files.onOpen });
    if (files.recent.length > 0) {
      entries.push(
        ...submenu(
          "Open Recent",
          files.recent.map((file) => ({ label: file.label, onClick: () => files.onOpenRecent(file.path) })),
        ),
      );
    }
    entries.push(SEPARATOR);
    entries.push({ label: "Save", shortcut: "Cmd/Ctrl+S", onClick: files.onSave });
    entries.push({ label: "Save As…", shortcut: "Cmd/Ctrl+Shift+S", onClick: files.onSaveAs });
    entries.push(SEPARATOR);
  }
  if (webReason !== undefined) entries.push(unavailable("Edit details…", webReason), SEPARATOR);
  const { onImportClick } = input;
  if (onImportClick) {
    entries.push(
      ...submenu(
        "Import",
        IMPORT_TYPES.map(([label, accept]) => guarded({ label, onClick: () => onImportClick(accept) }, readOnlyReason)),
      ),
    );
  }
  const exports: MenuEntry[] = [];
  const { onDownloadFountain, onExportPdf, onExportFdx, highlightParts } = input;
  if (onDownloadFountain) exports.push({ label: "Fountain", onClick: onDownloadFountain });
  if (onExportPdf) {
    const parts = describeHighlightedParts(highlightParts);
    exports.push(
      parts === ""
        ? { label: "PDF", onClick: () => onExportPdf() }
        : { label: `PDF (${parts} highlighted)`, onClick: () => onExportPdf({ highlightParts }) },
    );
  }
  if (onExportFdx) exports.push({ label: "Final Draft (.fdx)", onClick: onExportFdx });
  entries.push(...submenu("Export", exports));
  if (webReason !== undefined) {
    const versionReason = readOnlyReason ?? webReason;
    entries.push(
      ...submenu("Version", [unavailable("Save new version…", versionReason), unavailable("Manage versions…", webReason)]),
      ...submenu("Publish", [unavailable("Publish current draft…", versionReason)]),
    );
  }
  if (app?.account) entries.push(SEPARATOR, { label: app.account.label, onClick: app.account.onOpen });
  for (const item of app?.sync ?? []) {
    entries.push(
      item.onClick
        ? { label: item.label, onClick: item.onClick }
        : { label: item.label, onClick: nothing, disabled: true, disabledReason: item.disabledReason ?? "" },
    );
  }
  return trimSeparators(entries);
}

/** No separator at either end of a menu, and never two in a row. */
function trimSeparators(entries: MenuEntry[]): MenuEntry[] {
  const out: MenuEntry[] = [];
  for (const entry of entries) {
    if (entry.kind === "separator" && (out.length === 0 || out[out.length - 1].kind === "separator")) continue;
    out.push(entry);
  }
  while (out.length > 0 && out[out.length - 1].kind === "separator") out.pop();
  return out;
}

function editMenu({ history, onUndo, onRedo, readOnlyReason }: MenuModelInput): MenuEntry[] {
  return [
    guarded({ label: "Undo", shortcut: "Cmd/Ctrl+Z", onClick: onUndo, disabled: !history.canUndo }, readOnlyReason),
    guarded({ label: "Redo", shortcut: "Cmd/Ctrl+Shift+Z", onClick: onRedo, disabled: !history.canRedo }, readOnlyReason),
  ];
}

const byLabel = (a: EditorThemeId, b: EditorThemeId) => EDITOR_THEME_LABELS[a].localeCompare(EDITOR_THEME_LABELS[b]);

function themeRows(ids: readonly EditorThemeId[], input: MenuModelInput): MenuEntry[] {
  return [...ids].sort(byLabel).map((id) => ({
    label: EDITOR_THEME_LABELS[id],
    checked: id === input.theme,
    onClick: () => input.onThemeChange(id),
  }));
}

function viewMenu(input: MenuModelInput): MenuEntry[] {
  const { mode, hasBreakdown, onModeChange, switches, onToggle, readOnlyReason } = input;
  const modes: MenuEntry[] = WORKSPACE_MODES.filter((m) => m !== "cast" || hasBreakdown).map((m) => ({
    label: MODE_LABELS[m],
    checked: m === mode,
    onClick: () => onModeChange(m),
  }));
  const toggle = (label: string, name: SwitchName): MenuAction => ({ label, checked: switches[name], onClick: () => onToggle(name) });
  return [
    ...modes,
    SEPARATOR,
    toggle("Screenplay typing", "screenplayTyping"),
    toggle("Screenplay layout", "screenplayLayout"),
    toggle("Fit width", "fitWidth"),
    SEPARATOR,
    guarded(toggle("Check spelling", "spellCheck"), readOnlyReason),
    SEPARATOR,
    {
      kind: "submenu",
      label: "Editor theme",
      detail: EDITOR_THEME_LABELS[input.theme],
      entries: [
        { kind: "heading", label: "Light" },
        ...themeRows(LIGHT_EDITOR_THEMES, input),
        { kind: "heading", label: "Dark" },
        ...themeRows(DARK_EDITOR_THEMES, input),
      ],
    },
  ];
}

function helpMenu({ app, onHelp }: MenuModelInput): MenuEntry[] {
  const entries: MenuEntry[] = [{ label: "Fountain syntax reference…", onClick: () => onHelp("fountain") }];
  if (!app) return entries;
  entries.push(SEPARATOR);
  if (app.onCheckForUpdates) entries.push({ label: "Check for Updates…", onClick: app.onCheckForUpdates });
  if (app.onShowLog) entries.push({ label: "Show Log…", onClick: app.onShowLog });
  entries.push({ label: "About QuillFrame Writer…", onClick: app.onAbout });
  return entries;
}

/** File (when it has entries), Edit, View and Help. */
export function buildWorkspaceMenus(input: MenuModelInput): WorkspaceMenu[] {
  const file = fileMenu(input);
  return [
    ...(file.length > 0 ? [{ label: "File", entries: file }] : []),
    { label: "Edit", entries: editMenu(input) },
    { label: "View", entries: viewMenu(input) },
    { label: "Help", entries: helpMenu(input) },
  ];
}
