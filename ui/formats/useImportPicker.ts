import { useCallback, type RefObject } from "react";
import { IMPORT_ACCEPT } from "./importScriptFile";

/** Opens the chooser of the hidden file input, accepting the given types (all importable ones by default). */
export function useImportPicker(input: RefObject<HTMLInputElement | null>): (accept?: string) => void {
  return useCallback(
    (accept: string = IMPORT_ACCEPT) => {
      const element = input.current;
      if (!element) return;
      element.accept = accept;
      element.click();
    },
    [input],
  );
}
