export const QUIT_REQUESTED_EVENT = "quit-requested";

/** "• " while dirty, the title, then the product name. */
export function windowTitle(title: string, isDirty: boolean): string {
  return `${isDirty ? "\u2022 " : ""}${title} \u2014 QuillFrame Writer`;
}
