// Pagination engine and read view with part highlighting. The PDF writer and its fonts are imported from
// their own modules where a PDF is made (in the export worker), so that importing the layout never takes
// pdf-lib and fontkit into the page's start-up.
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
