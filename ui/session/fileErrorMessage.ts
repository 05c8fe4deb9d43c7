export const GENERIC_FILE_ERROR = "Something went wrong with this file.";

/** The writer-facing text of a failed file operation: native messages pass through unchanged. */
export function fileErrorMessage(error: unknown): string {
  if (error instanceof Error) return error.message;
  if (typeof error === "string") return error;
  return GENERIC_FILE_ERROR;
}
