import type { Notice } from "../dialogs/notices";
import type { UpdaterState, UpdateStatus } from "./updateStatus";

const PRODUCT = "QuillFrame Writer";

/** The banner for an update status; none while idle or checking on its own. */
export function updateNotice(status: UpdateStatus, updater: Pick<UpdaterState, "restart" | "later">): Notice | null {
  switch (status.kind) {
    case "idle":
      return null;
    case "checking":
      return status.manual ? { kind: "info", message: "Checking for updates…" } : null;
    case "upToDate":
      return { kind: "info", message: `You're up to date. ${PRODUCT} ${status.version} is the latest version.` };
    case "available": {
      const notice: Notice = {
        kind: "info",
        message: `${PRODUCT} ${status.update.version} is ready to install.`,
        actions: [
          { label: "Restart to update", run: updater.restart },
          { label: "Later", run: updater.later },
        ],
      };
      if (status.update.notes) notice.detail = { summary: "What's new", text: status.update.notes };
      return notice;
    }
    case "downloading": {
      const base = `Downloading ${PRODUCT} ${status.update.version}…`;
      return {
        kind: "info",
        message: status.fraction === null ? base : `${base} ${Math.round(status.fraction * 100)}%`,
      };
    }
    case "installed":
      return {
        kind: "info",
        message: `${PRODUCT} ${status.update.version} is installed and takes effect next time the app starts.`,
        action: { label: "Restart now", run: updater.restart },
      };
    case "error":
      return { kind: "error", message: status.message };
  }
}
