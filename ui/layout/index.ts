// Pagination engine, read view with part highlighting, and the PDF writer.
export * from "./types";
export { PAGE_GEOMETRY, ELEMENT_COLUMNS } from "./geometry";
export { wrapText } from "./wrapText";
export { Paginator } from "./paginator";
export { DIRECTIONS_PART_ID, createPartResolver, blockParts, type PartResolver } from "./parts";
export { findSpeechSplit } from "./dialogueLayout";
export { layoutTitlePage } from "./titlePageLayout";
export { layoutScreenplay } from "./layoutScreenplay";
export { pageMapOf, pageAtLine } from "./pageMap";
export {
  listReadingParts, partLabel, uniquePartIds, describeHighlightedParts, highlightFileSuffix, highlightTitleSuffix,
  highlightSubject, type ReadingPart,
} from "./readingParts";
export { HIGHLIGHT_COLOURS, MAX_HIGHLIGHTED_PARTS, selectionColourIndex, itemColourIndex } from "./highlightColours";
export { ReadView, type ReadViewProps } from "./ReadView";
export { HighlightPartsBar, type HighlightPartsBarProps } from "./HighlightPartsBar";
export { PartPicker, type PartPickerProps } from "./PartPicker";
export { loadScreenplayFonts, SCREENPLAY_FONT_FOLDER, FONT_LOAD_FAILED, type ScreenplayFonts } from "./screenplayFonts";
export { drawScreenplayPdf, type DrawPdfOptions } from "./drawScreenplayPdf";
export { buildScreenplayPdf, SIMPLIFIED_FORMATTING_WARNING, type PdfExportResult } from "./buildScreenplayPdf";
