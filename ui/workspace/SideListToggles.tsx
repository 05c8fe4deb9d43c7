export type SideList = "scenes" | "cast" | "locations";

export interface SideListTogglesProps {
  open: SideList | null;
  onOpen: (list: SideList | null) => void;
  hasBreakdown: boolean;
}

/** One side list at a time: pressing the open one closes it, pressing another opens that one instead. */
export function SideListToggles({ open, onOpen, hasBreakdown }: SideListTogglesProps) {
  const toggle = (list: SideList) => onOpen(open === list ? null : list);
  const button = (list: SideList, label: string, name: string) => (
    <button type="button" className="writer-toolbar__button" aria-pressed={open === list} aria-label={name} onClick={() => toggle(list)}>
      {label}
    </button>
  );
  return (
    <>
      {button("scenes", "Scenes", "Toggle scene list")}
      {hasBreakdown && button("cast", "Character list", "Toggle character list")}
      {button("locations", "Location list", "Toggle location list")}
    </>
  );
}
