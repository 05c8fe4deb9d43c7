// The workspace's side lists, their jumps, the notes panel, the read-mode part selection and the status bar.
export { SceneList, type SceneListProps, NO_SCENES_TEXT, SCENE_LIST_TITLE } from "./SceneList";
export { CharacterList, type CharacterListProps } from "./CharacterList";
export { LocationList, type LocationListProps } from "./LocationList";
export { NotesPanel, type NotesPanelProps, NOTES_PANEL_ID } from "./NotesPanel";
export { NotesButton, useNotesView, type NotesView, type NotesViewOptions } from "./useNotesView";
export type { ScreenplayNote } from "./notes";
export { StatusBar, type StatusBarProps } from "./StatusBar";
export { useSceneNavigation, type SceneNavigation, type SceneNavigationOptions, type ReadOpenAt } from "./useSceneNavigation";
export { useReadingPartSelection, type ReadingPartSelection } from "./useReadingPartSelection";
export { useSpellCheckSwitch, type SpellCheckSwitch } from "./useSpellCheckSwitch";
export { sceneText, findSceneText } from "./sceneText";
export type { WorkspaceMode } from "./workspaceMode";
