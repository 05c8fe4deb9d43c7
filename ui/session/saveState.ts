export type SaveState =
  | { kind: "idle" }
  | { kind: "saving" }
  | { kind: "saved"; at: string }
  // `during` "save": a save the writer asked for (Save, Save As) failed, not the autosave.
  | { kind: "error"; message: string; during?: "save" };
