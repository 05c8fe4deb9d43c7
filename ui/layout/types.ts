/** What the pagination engine produces: pages of positioned runs of text, in PDF points. */

export type LayoutStyle = "regular" | "bold" | "italic" | "boldItalic";

export type LayoutItemKind = "body" | "title" | "more" | "page_number" | "scene_number";

export interface LayoutItem {
  /** Characters to draw; never empty. */
  text: string;
  /** Left end of the baseline. */
  x: number;
  y: number;
  style: LayoutStyle;
  kind: LayoutItemKind;
  /** 0-based line of the script text the run came from. */
  line?: number;
  /** Reading-part ids of the run; present only when not empty. */
  parts?: string[];
  /** Present where the line is one of a paragraph that reads right to left (its first strong letter's direction). */
  rtl?: true;
}

export interface LayoutPage {
  kind: "title" | "body";
  /** Body page number from 1; null on the title page. */
  number: number | null;
  items: LayoutItem[];
}

export interface ScreenplayLayout {
  pages: LayoutPage[];
  /** Body pages (the title page is not counted). */
  pageCount: number;
  /** Scene number → body page on which its heading begins. */
  scenePages: Map<number, number>;
}

export interface LayoutOptions {
  linesPerPage?: number;
  includeTitlePage?: boolean;
  sceneNumbers?: boolean;
}

/** Where the script's lines fall on the pages of the layout. */
export interface PageMap {
  pageCount: number;
  scenePages: Map<number, number>;
  /** Page number of each 0-based source line. */
  linePages: number[];
}
