import { Fragment, memo, useEffect, useLayoutEffect, useRef, type MouseEvent, type RefObject } from "react";
import type { EditorThemeId } from "../themes/themeIds";
import { columnCount, columnsOfCodePoint } from "./columns";
import { PAGE_GEOMETRY } from "./geometry";
import { itemColourIndex } from "./highlightColours";
import type { ScriptToken } from "./model";
import type { FallbackFontService } from "../desktop/fallbackFonts";
import { readSegments } from "./readViewCells";
import { rightToLeft } from "./lineDirection";
import { familyIn, pageFallbackFonts, useReadFaces, type ReadFaces } from "./readViewFaces";
import { keepUnchangedPages } from "./readViewPages";
import { PENDING_SHEET_ATTRIBUTE, useSheetsDrawn } from "./sheetsDrawn";
import { layoutOfTokens } from "./sharedLayout";
import type { LayoutItem, LayoutPage, ScreenplayLayout } from "./types";
import "../fonts/courierPrime.css";
import "./readView.css";

export interface ReadViewProps {
  tokens: ScriptToken[];
  active: boolean;
  isParsing?: boolean;
  bodyRef?: RefObject<HTMLDivElement>;
  theme: EditorThemeId;
  onRunSelect?: (target: { line: number }) => void;
  /** Where to open: the page of `sceneNo` at the top when given, else `line` in the middle. */
  openAt?: { line: number; key: string | number; sceneNo?: number } | null;
  highlightParts: readonly string[];
  /** Installed fonts for the characters the screenplay font lacks (by default those of the program the page runs in). */
  fallbackFonts?: FallbackFontService;
}

const RUN_SELECTOR = ".writer-read__run";
/** One cell of the page's grid in the run's font size: 7.2 pt at 12 pt. */
const CELL_EM = PAGE_GEOMETRY.charWidth / PAGE_GEOMETRY.fontSize;
const NO_PAGES: LayoutPage[] = [];

/** The script as printed pages, sheet by sheet; a click on a line leads back to its source line. */
export function ReadView({ tokens, active, isParsing = false, bodyRef, theme, onRunSelect, openAt, highlightParts, fallbackFonts }: ReadViewProps) {
  // While hidden the view keeps its last layout and does no work; the same tokens reuse the same layout,
  // the one the page map of the same parse was counted from, and pages an edit left as they were keep
  // their page objects, so only the sheets of changed pages redraw.
  const made = useRef<{ tokens: ScriptToken[]; layout: ScreenplayLayout } | null>(null);
  if (active && made.current?.tokens !== tokens) {
    made.current = { tokens, layout: keepUnchangedPages(made.current?.layout.pages ?? [], layoutOfTokens(tokens)) };
  }
  const layout = made.current?.layout ?? null;
  const pages = layout?.pages ?? NO_PAGES;
  const faces = useReadFaces(pages, active, fallbackFonts ?? pageFallbackFonts());

  const ownBody = useRef<HTMLDivElement>(null);
  const body = bodyRef ?? ownBody;
  const handledKey = useRef<string | number | null>(null);
  const sheets = useSheetsDrawn(pages.length, active, body);
  // A place to open at is drawn in the same render as the scroll to it.
  const opening = active && !isParsing && openAt && openAt.key !== handledKey.current ? sheetOfLine(pages, openAt.line) : null;

  useEffect(() => {
    if (!active || !layout || isParsing || !openAt || openAt.key === handledKey.current) return;
    handledKey.current = openAt.key;
    if (opening !== null) sheets.draw(opening);
    const el = body.current;
    if (el && !(openAt.sceneNo !== undefined && scrollSceneToTop(el, openAt.sceneNo))) scrollRunIntoCentre(el, openAt.line);
  }, [active, layout, isParsing, openAt, body, opening, sheets]);

  const onClick = (event: MouseEvent<HTMLDivElement>) => {
    if (!onRunSelect) return;
    const selected = window.getSelection?.()?.toString() ?? "";
    if (selected !== "") return;
    const run = (event.target as Element).closest?.(RUN_SELECTOR);
    const line = run?.getAttribute("data-line");
    if (line !== null && line !== undefined) onRunSelect({ line: Number(line) });
  };

  const scenesByPage = new Map<number, number[]>();
  for (const [scene, page] of layout?.scenePages ?? []) {
    const list = scenesByPage.get(page) ?? [];
    list.push(scene);
    scenesByPage.set(page, list);
  }

  return (
    <section className="writer-read writer-fountain-theme" data-theme={theme} aria-label="Read" aria-busy={isParsing}>
      <div className="writer-read__body" ref={body} data-jump={onRunSelect ? "" : undefined} onClick={onClick}>
        {pages.length === 0 ? (
          <p className="writer-pane__empty">Start typing to read your screenplay as pages.</p>
        ) : (
          pages.map((page, i) => (
            <Fragment key={i}>
              {page.kind === "body" &&
                (scenesByPage.get(page.number ?? 0) ?? []).map((scene) => (
                  <span key={scene} className="writer-read__marker" data-scene-no={scene} />
                ))}
              <ReadSheet page={page} index={i} drawn={i === opening || sheets.isDrawn(i)} selection={highlightParts} faces={faces} />
            </Fragment>
          ))
        )}
      </div>
    </section>
  );
}

/** Among the runs with a source line (not "(MORE)"), the one with the greatest line not after `line`, else the smallest. */
export function pickRunForLine(body: ParentNode, line: number): Element | null {
  let best: { el: Element; line: number } | null = null;
  let first: { el: Element; line: number } | null = null;
  for (const el of body.querySelectorAll(`${RUN_SELECTOR}[data-line]`)) {
    if (el.getAttribute("data-kind") === "more") continue;
    const l = Number(el.getAttribute("data-line"));
    if (l <= line && (!best || l > best.line)) best = { el, line: l };
    if (!first || l < first.line) first = { el, line: l };
  }
  return (best ?? first)?.el ?? null;
}

/** The index of the page holding the run `pickRunForLine` picks for `line`; null when no page has one. */
export function sheetOfLine(pages: readonly LayoutPage[], line: number): number | null {
  let best: number | null = null;
  let bestLine = -Infinity;
  let first: number | null = null;
  let firstLine = Infinity;
  for (let index = 0; index < pages.length; index++) {
    for (const item of pages[index].items) {
      if (item.line === undefined || item.kind === "more") continue;
      if (item.line <= line && item.line > bestLine) [best, bestLine] = [index, item.line];
      if (item.line < firstLine) [first, firstLine] = [index, item.line];
    }
  }
  return best ?? first;
}

/** Brings the page where scene `sceneNo` starts to the top; false when no page holds it. */
function scrollSceneToTop(body: HTMLElement, sceneNo: number): boolean {
  const marker = body.querySelector(`[data-scene-no="${sceneNo}"]`);
  if (!marker) return false;
  body.scrollTop += marker.getBoundingClientRect().top - body.getBoundingClientRect().top;
  return true;
}

function scrollRunIntoCentre(body: HTMLElement, line: number): void {
  const run = pickRunForLine(body, line);
  if (!run) return;
  const runBox = run.getBoundingClientRect();
  const bodyBox = body.getBoundingClientRect();
  body.scrollTop += runBox.top + runBox.height / 2 - (bodyBox.top + bodyBox.height / 2);
}

interface ReadSheetProps {
  page: LayoutPage;
  index: number;
  /** False while the sheet's lines wait to be drawn (the sheet itself already has its full size). */
  drawn: boolean;
  selection: readonly string[];
  faces: ReadFaces;
}

const ReadSheet = memo(function ReadSheet({ page, index, drawn, selection, faces }: ReadSheetProps) {
  const sheet = useRef<HTMLElement>(null);
  useLayoutEffect(() => {
    if (drawn && sheet.current) fitRunsToCells(sheet.current);
  }, [drawn, page, faces]);
  return (
    <section
      ref={sheet}
      className="writer-read__sheet"
      aria-label={page.kind === "title" ? "Title page" : `Page ${page.number}`}
      data-sheet={index}
      {...(drawn ? {} : { [PENDING_SHEET_ATTRIBUTE]: "" })}
    >
      {drawn && page.items.map((item, i) => <ReadRun key={i} item={item} colour={itemColourIndex(item.parts, selection)} faces={faces} />)}
    </section>
  );
});

/**
 * Lines set as the PDF sets them: each run at its face's own width, one after the other from the line's
 * start, and a line wider than its cells narrowed as a whole into them, never widened. Every width is
 * read first, then the lines are narrowed, so the sheet is laid out once more.
 */
function fitRunsToCells(sheet: HTMLElement): void {
  const lines = [...sheet.querySelectorAll<HTMLElement>(".writer-read__run[data-cells]")];
  // A line narrowed before (in another face, before the PDF's faces were loaded) is measured as drawn now.
  for (const line of lines) line.style.transform = "";
  const cellWidth = (line: HTMLElement) => parseFloat(getComputedStyle(line).fontSize) * CELL_EM;
  const sizes = lines.map((line) => [line.getBoundingClientRect().width, Number(line.dataset.cells) * cellWidth(line)] as const);
  lines.forEach((line, i) => {
    const [natural, room] = sizes[i]!;
    line.style.transform = natural > room + 0.5 && room > 0 ? `scaleX(${room / natural})` : "";
  });
}

/** Whether a box holds more than one wide character (a lone one sits centred in its two cells, as printed). */
const mayOverflow = (text: string) => text.length > 2 || columnsOfCodePoint(text.codePointAt(0)!) !== 2;

function ReadRun({ item, colour, faces }: { item: LayoutItem; colour: number | null; faces: ReadFaces }) {
  const { pageWidth, pageHeight, fontSize } = PAGE_GEOMETRY;
  const segments = readSegments(item.text, familyIn(faces, item.style), rightToLeft(item), faces.sizeOf);
  const pieced = segments.some((segment) => typeof segment !== "string");
  return (
    <span
      className="writer-read__run"
      data-line={item.line}
      data-kind={item.kind}
      data-highlighted={colour !== null ? "" : undefined}
      data-highlight-colour={colour !== null ? colour + 1 : undefined}
      data-cells={pieced ? columnCount(item.text) : undefined}
      style={{
        left: `${(item.x / pageWidth) * 100}%`,
        top: `calc(${((pageHeight - item.y) / pageHeight) * 100}% - 0.8em)`,
        fontWeight: item.style === "bold" || item.style === "boldItalic" ? 700 : undefined,
        fontStyle: item.style === "italic" || item.style === "boldItalic" ? "italic" : undefined,
      }}
    >
      {segments.map((segment, i) =>
        typeof segment === "string" ? (
          segment
        ) : (
          // Boxes follow each other in the order shown, each at its face's own width (a lone wide
          // character in its two cells), at the size and rise the PDF gives it.
          <span
            key={i}
            className="writer-read__cell"
            dir={segment.rtl ? "rtl" : "ltr"}
            data-cell={segment.cell}
            style={{
              width: mayOverflow(segment.text) ? undefined : `${(segment.cells * CELL_EM * fontSize) / (segment.size ?? fontSize)}em`,
              fontFamily: segment.family && `"${segment.family}", "Courier Prime", monospace`,
              fontSize: segment.size !== undefined ? `${segment.size / fontSize}em` : undefined,
              top: segment.rise !== undefined ? `${-segment.rise / (segment.size ?? fontSize)}em` : undefined,
            }}
          >
            {mayOverflow(segment.text) ? <span className="writer-read__fit">{segment.text}</span> : segment.text}
          </span>
        ),
      )}
    </span>
  );
}
