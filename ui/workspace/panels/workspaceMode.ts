/** The workspace's modes as the panels see them: "preview" is Read mode. */
export type WorkspaceMode = "write" | "preview" | "cast" | "locations";
