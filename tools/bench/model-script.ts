// Generates a feature-length Fountain script of roughly the asked page count: title page, scenes with
// action, dialogue, parentheticals, transitions and the odd dual-dialogue pair. Deterministic, so figures
// from two runs compare.

const PLACES = ["KITCHEN", "CITY STREET", "POLICE STATION", "JEAN-PAUL'S CAR", "WAREHOUSE", "ROOFTOP", "DINER"];
const TIMES = ["DAY", "NIGHT", "CONTINUOUS", "LATER", "MORNING"];
const NAMES = ["JOHN", "MARY", "DETECTIVE RUIZ", "OLD MAN", "SARAH", "BOB", "ALICE"];
const ACTION = [
  "The door creaks open. Rain hammers the windows and a single bulb swings overhead.",
  "She crosses to the table, picks up the envelope and turns it over twice before opening it.",
  "He doesn't answer. Somewhere outside, a siren winds up and fades into the distance.",
  "A long beat. Nobody moves.",
];
const SPEECH = [
  "I told you already. I wasn't there that night, and nobody can prove otherwise.",
  "Then where were you? Because your car was seen two blocks from the river.",
  "You want the truth? Fine.",
  "We don't have time for this.",
];

/** A printed page holds about 1,500 characters of Fountain text in a typical feature script. */
export function generateScript(pages: number): string {
  const out: string[] = ["Title: The Long Night", "Credit: written by", "Author: Jane Doe", "Draft date: 1 May 2026", ""];
  let seed = 7;
  const next = (n: number) => {
    seed = (seed * 1103515245 + 12345) % 2147483648;
    return seed % n;
  };
  let size = 0;
  for (let s = 0; size < pages * 1500; s++) {
    out.push("", `${s % 5 === 0 ? "EXT" : "INT"}. ${PLACES[next(PLACES.length)]} - ${TIMES[next(TIMES.length)]}`, "");
    const start = out.length;
    for (let b = 0; b < 12; b++) {
      const kind = next(10);
      if (kind < 3) {
        out.push(ACTION[next(ACTION.length)], "");
      } else if (kind === 9 && b > 0) {
        out.push("BOB", SPEECH[next(SPEECH.length)], "", "ALICE ^", SPEECH[next(SPEECH.length)], "");
      } else {
        out.push(NAMES[next(NAMES.length)]);
        if (kind === 4) out.push("(quietly)");
        out.push(SPEECH[next(SPEECH.length)], "");
      }
    }
    if (s % 4 === 3) out.push("CUT TO:", "");
    for (let i = start; i < out.length; i++) size += out[i].length + 1;
  }
  return out.join("\n");
}
