import type { WorkspaceMode } from "./panels/workspaceMode";
import type { CastNote } from "./sheets/CastSheet";

export type { WorkspaceMode };

export const WORKSPACE_MODES: readonly WorkspaceMode[] = ["write", "preview", "cast", "locations"];

export const MODE_LABELS: Readonly<Record<WorkspaceMode, string>> = {
  write: "Write",
  preview: "Read",
  cast: "Cast",
  locations: "Locations",
};

export interface MenuAction {
  kind?: "action";
  label: string;
  onClick: () => void;
  /** Display text only: the keys themselves are handled by the window hook and the editor. */
  shortcut?: string;
  /** Present makes the row a check row. */
  checked?: boolean;
  disabled?: boolean;
  disabledReason?: string;
}

export interface MenuSeparator {
  kind: "separator";
}

export interface MenuHeading {
  kind: "heading";
  label: string;
}

export interface MenuSubmenu {
  kind: "submenu";
  label: string;
  detail?: string;
  entries: MenuEntry[];
}

export type MenuEntry = MenuAction | MenuSeparator | MenuHeading | MenuSubmenu;

export interface WorkspaceMenu {
  label: string;
  entries: MenuEntry[];
}

export interface RecentMenuFile {
  path: string;
  label: string;
}

/** What the File menu does with files; the desktop page root always gives one. */
export interface FilesMenuModel {
  onNew: () => void;
  onOpen: () => void;
  onSave: () => void;
  onSaveAs: () => void;
  recent: readonly RecentMenuFile[];
  onOpenRecent: (path: string) => void;
}

/** One sync entry of the File menu: it runs, or it is shown disabled with its reason. */
export interface SyncMenuEntry {
  label: string;
  onClick?: () => void;
  disabledReason?: string;
}


/** The application's own entries: Help and, once an account can be linked, the account entry. */
export interface AppMenuModel {
  onAbout: () => void;
  /** Absent where the update client is not supported. */
  onCheckForUpdates?: () => void;
  onShowLog?: () => void;
  account?: { label: string; onOpen: () => void };
  sync?: readonly SyncMenuEntry[];
  castNote?: CastNote;
}

export const SIGN_IN_REQUIRED_REASON = "Sign in required";

export interface HistoryAvailability {
  canUndo: boolean;
  canRedo: boolean;
}
