export interface NoticeAction {
  label: string;
  run: () => void;
}

/** The one banner format of the page. Producers may add an id of their own; the banner ignores it. */
export interface Notice {
  kind: "error" | "info";
  message: string;
  detail?: { summary: string; text: string };
  action?: NoticeAction;
  actions?: NoticeAction[];
  id?: string | number;
}
