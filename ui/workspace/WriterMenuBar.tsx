import { memo, useCallback, useEffect, useLayoutEffect, useRef, useState, type KeyboardEvent, type MouseEvent as ReactMouseEvent } from "react";
import { steppedRow, wrapIndex } from "./menuFocus";
import type { MenuAction, MenuEntry, MenuSubmenu, WorkspaceMenu } from "./menuTypes";

export interface WriterMenuBarProps {
  menus: readonly WorkspaceMenu[];
  className?: string;
}

const ROW_SELECTOR = "[data-menu-row]";

type RowFocus = "first" | "last" | null;

/** The page's menu bar: one menu open at a time, each a popup list under its button. */
export const WriterMenuBar = memo(function WriterMenuBar({ menus, className }: WriterMenuBarProps) {
  const [openIndex, setOpenIndex] = useState<number | null>(null);
  const [expanded, setExpanded] = useState<string | null>(null);
  const barRef = useRef<HTMLDivElement>(null);
  const popupRef = useRef<HTMLDivElement>(null);
  const buttons = useRef<Array<HTMLButtonElement | null>>([]);
  const rowFocus = useRef<RowFocus>(null);
  const open = openIndex !== null && openIndex < menus.length ? openIndex : null;

  const openMenu = useCallback((index: number | null, focus: RowFocus = null) => {
    rowFocus.current = focus;
    setOpenIndex(index);
    setExpanded(null);
  }, []);

  const rows = () => Array.from(popupRef.current?.querySelectorAll<HTMLElement>(ROW_SELECTOR) ?? []);
  const focusRow = (which: "first" | "last") => {
    const list = rows();
    list[which === "first" ? 0 : list.length - 1]?.focus();
  };

  // A menu opened from the keyboard takes focus on its first row once its rows exist.
  useLayoutEffect(() => {
    const which = rowFocus.current;
    rowFocus.current = null;
    if (open !== null && which) focusRow(which);
  }, [open]);

  // A press anywhere outside the bar closes the open menu.
  useEffect(() => {
    if (open === null) return;
    const onPress = (event: MouseEvent) => {
      if (!barRef.current?.contains(event.target as Node)) openMenu(null);
    };
    document.addEventListener("mousedown", onPress);
    return () => document.removeEventListener("mousedown", onPress);
  }, [open, openMenu]);

  const focusedButton = () => buttons.current.findIndex((b) => b !== null && b === document.activeElement);

  const onKeyDown = (event: KeyboardEvent<HTMLDivElement>) => {
    const count = menus.length;
    if (count === 0) return;
    let handled = true;
    switch (event.key) {
      case "Escape":
        if (open === null) {
          handled = false;
          break;
        }
        openMenu(null);
        buttons.current[open]?.focus();
        break;
      case "ArrowDown":
      case "ArrowUp": {
        const delta = event.key === "ArrowDown" ? 1 : -1;
        if (open !== null) {
          const list = rows();
          const next = steppedRow(list.indexOf(document.activeElement as HTMLElement), delta, list.length);
          list[next]?.focus();
        } else if (delta > 0 && focusedButton() >= 0) {
          openMenu(focusedButton(), "first");
        } else {
          handled = false;
        }
        break;
      }
      case "ArrowRight":
      case "ArrowLeft": {
        const delta = event.key === "ArrowRight" ? 1 : -1;
        if (open !== null) {
          const next = wrapIndex(open + delta, count);
          openMenu(next);
          buttons.current[next]?.focus();
        } else {
          const current = focusedButton();
          if (current < 0) {
            handled = false;
            break;
          }
          buttons.current[wrapIndex(current + delta, count)]?.focus();
        }
        break;
      }
      case "Home":
      case "End":
        if (open === null) {
          handled = false;
          break;
        }
        focusRow(event.key === "Home" ? "first" : "last");
        break;
      default:
        handled = false;
    }
    if (handled) {
      event.preventDefault();
      event.stopPropagation();
    }
  };

  // A press of the pointer on the bar or its menus leaves the focus where it is, as a desktop menu does:
  // the editor keeps it, with its caret, through a command that redraws its lines (Check spelling's marks,
  // Fit width's new size), and the next key goes on where the writer stopped. Taken from the editor, the
  // focus would come back to a caret the browser had moved (to the start of a redrawn line) or to nothing.
  const keepFocus = (event: ReactMouseEvent<HTMLDivElement>) => event.preventDefault();

  const run = (entry: MenuAction) => {
    if (entry.disabled) return;
    openMenu(null);
    entry.onClick();
  };

  return (
    <div ref={barRef} role="menubar" aria-label="Writer menu" className={`writer-menubar ${className ?? ""}`.trim()} onKeyDown={onKeyDown} onMouseDown={keepFocus}>
      {menus.map((menu, index) => (
        <div key={menu.label} className="writer-menubar__menu">
          <button
            ref={(element) => {
              buttons.current[index] = element;
            }}
            type="button"
            role="menuitem"
            aria-haspopup="menu"
            aria-expanded={open === index}
            className="writer-menubar__button"
            onClick={() => openMenu(open === index ? null : index)}
            onMouseEnter={() => {
              if (open !== null && open !== index) openMenu(index);
            }}
          >
            {menu.label}
          </button>
          {open === index && (
            <div ref={popupRef} role="menu" aria-label={menu.label} className="writer-menu">
              <MenuRows entries={menu.entries} expanded={expanded} onExpand={setExpanded} onRun={run} />
            </div>
          )}
        </div>
      ))}
    </div>
  );
});

interface MenuRowsProps {
  entries: readonly MenuEntry[];
  expanded: string | null;
  onExpand: (label: string | null) => void;
  onRun: (entry: MenuAction) => void;
  nested?: boolean;
}

function MenuRows({ entries, expanded, onExpand, onRun, nested = false }: MenuRowsProps) {
  return (
    <>
      {entries.map((entry, index) => {
        const key = `${index}:${entry.kind ?? "action"}:${"label" in entry ? entry.label : ""}`;
        switch (entry.kind) {
          case "separator":
            return <div key={key} role="separator" className="writer-menu__separator" />;
          case "heading":
            return (
              <div key={key} role="presentation" className="writer-menu__heading">
                {entry.label}
              </div>
            );
          case "submenu":
            return <SubmenuRow key={key} entry={entry} expanded={expanded} onExpand={onExpand} onRun={onRun} />;
          default:
            return <ActionRow key={key} entry={entry} nested={nested} onRun={onRun} />;
        }
      })}
    </>
  );
}

function SubmenuRow({ entry, expanded, onExpand, onRun }: { entry: MenuSubmenu } & Omit<MenuRowsProps, "entries">) {
  const isOpen = expanded === entry.label;
  return (
    <>
      <button
        type="button"
        role="menuitem"
        tabIndex={-1}
        data-menu-row=""
        aria-haspopup="menu"
        aria-expanded={isOpen}
        className="writer-menu__row writer-menu__row--submenu"
        onClick={() => onExpand(isOpen ? null : entry.label)}
      >
        <span className="writer-menu__check" aria-hidden="true" />
        <span className="writer-menu__label">{entry.label}</span>
        <span className="writer-menu__aside">
          {entry.detail && <span className="writer-menu__detail">{entry.detail}</span>}
          <span aria-hidden="true">{isOpen ? "▾" : "▸"}</span>
        </span>
      </button>
      {isOpen && (
        <div role="group" aria-label={entry.label} className="writer-menu__submenu">
          <MenuRows entries={entry.entries} expanded={expanded} onExpand={onExpand} onRun={onRun} nested />
        </div>
      )}
    </>
  );
}

function ActionRow({ entry, nested, onRun }: { entry: MenuAction; nested: boolean; onRun: (entry: MenuAction) => void }) {
  const isCheck = entry.checked !== undefined;
  const reason = entry.disabled ? entry.disabledReason : undefined;
  const aside = entry.shortcut ?? reason;
  return (
    <button
      type="button"
      role={isCheck ? "menuitemradio" : "menuitem"}
      aria-checked={isCheck ? entry.checked : undefined}
      aria-disabled={entry.disabled || undefined}
      aria-label={reason ? `${entry.label}. ${reason}` : undefined}
      tabIndex={-1}
      data-menu-row=""
      className={`writer-menu__row${entry.disabled ? " writer-menu__row--disabled" : ""}${nested ? " writer-menu__row--nested" : ""}`}
      onClick={() => onRun(entry)}
    >
      <span className="writer-menu__check" aria-hidden="true">
        {entry.checked ? "✓" : ""}
      </span>
      <span className="writer-menu__label">{entry.label}</span>
      {aside !== undefined && aside !== "" && <span className="writer-menu__aside">{aside}</span>}
    </button>
  );
}
