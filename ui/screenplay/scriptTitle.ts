const SCRIPT_EXTENSION = /\.(fountain|spmd|txt)$/i;

/** A script's title from its file name: the name without a script extension, "Untitled" without a name. */
export function scriptTitle(name: string | null | undefined): string {
  if (!name) return "Untitled";
  const stripped = name.replace(SCRIPT_EXTENSION, "");
  return stripped === "" ? name : stripped;
}
