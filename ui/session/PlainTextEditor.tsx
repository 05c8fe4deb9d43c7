import { forwardRef, useImperativeHandle, useRef } from "react";
import type { SessionEditorHandle } from "./documentSession";

export interface PlainTextEditorProps {
  value: string;
  onChange: (text: string, cursor: number) => void;
}

/**
 * MERGE SEAM: a plain text area behind the editor handle the session drives, standing in for the
 * screenplay editor (ui/editor) until it lands. Swap it for `ScreenplayEditor` in App; the session
 * only uses replaceDocument and getCursor, which the real handle provides.
 */
export const PlainTextEditor = forwardRef<SessionEditorHandle, PlainTextEditorProps>(function PlainTextEditor(
  { value, onChange },
  ref,
) {
  const area = useRef<HTMLTextAreaElement>(null);
  const onChangeRef = useRef(onChange);
  onChangeRef.current = onChange;

  useImperativeHandle(
    ref,
    () => ({
      replaceDocument(text, cursor) {
        const at = Math.max(0, Math.min(cursor ?? 0, text.length));
        const el = area.current;
        if (el) {
          el.value = text;
          el.setSelectionRange(at, at);
        }
        onChangeRef.current(text, at);
      },
      getCursor: () => area.current?.selectionEnd ?? 0,
    }),
    [],
  );

  return (
    <textarea
      ref={area}
      className="writer-plain-editor"
      aria-label="Screenplay editor"
      placeholder="Start writing your screenplay..."
      spellCheck={false}
      value={value}
      onChange={(event) => onChange(event.target.value, event.target.selectionEnd)}
      onSelect={(event) => onChange(event.currentTarget.value, event.currentTarget.selectionEnd)}
      style={{
        width: "100%",
        height: "100%",
        boxSizing: "border-box",
        resize: "none",
        border: "none",
        outline: "none",
        padding: "1.5rem",
        background: "transparent",
        color: "inherit",
        font: '12pt "Courier Prime", "Courier New", monospace',
      }}
    />
  );
});
