/** The end of a sheet's form: the error in red, "Cancel" and the save button ("Saving…" while saving). */

export interface SheetFormFooterProps {
  error?: string | null;
  isSaving: boolean;
  saveLabel: string;
  saveDisabled?: boolean;
  onCancel: () => void;
}

export function SheetFormFooter({ error, isSaving, saveLabel, saveDisabled = false, onCancel }: SheetFormFooterProps) {
  return (
    <>
      {error && (
        <p className="writer-sheet-form__error" role="alert">
          {error}
        </p>
      )}
      <div className="writer-sheet-form__buttons">
        <button type="button" onClick={onCancel} disabled={isSaving}>
          Cancel
        </button>
        <button type="submit" className="is-primary" disabled={isSaving || saveDisabled}>
          {isSaving ? "Saving…" : saveLabel}
        </button>
      </div>
    </>
  );
}
