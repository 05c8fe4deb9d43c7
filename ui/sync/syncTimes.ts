/** How the sync views write instants: the locale's forms, never a raw time stamp when it can be read. */

function readable(iso: string | null | undefined): Date | null {
  if (!iso) return null;
  const date = new Date(iso);
  return Number.isNaN(date.getTime()) ? null : date;
}

/** A draft's or file's time: the locale's date and time, the text itself when unreadable, "an unknown time" without one. */
export function instantText(value: string | number | null | undefined): string {
  if (value === null || value === undefined || value === "") return "an unknown time";
  const date = new Date(value);
  if (Number.isNaN(date.getTime())) return String(value);
  return date.toLocaleString();
}

/** The badge's short time: the clock time, with the month and day first when it is not today. */
export function shortTime(iso: string | null | undefined, now: Date = new Date()): string | null {
  const date = readable(iso);
  if (!date) return null;
  const time = date.toLocaleTimeString(undefined, { hour: "numeric", minute: "2-digit" });
  if (date.toDateString() === now.toDateString()) return time;
  return `${date.toLocaleDateString(undefined, { month: "short", day: "numeric" })}, ${time}`;
}
