// A deterministic feature-length script for tests, benchmarks and the read-view page. Each "minute" holds
// what a standard page usually holds: some action, five to seven speeches, a new scene every other minute.

const PLACES = ["KITCHEN", "POLICE STATION", "HARBOUR", "ROOFTOP", "DINER", "CAR", "HOSPITAL CORRIDOR", "FOREST ROAD", "APARTMENT", "WAREHOUSE"];
const TIMES = ["DAY", "NIGHT", "MORNING", "LATER", "CONTINUOUS"];
const CAST = ["MARY", "JOHN", "DETECTIVE RUIZ", "OLD MAN", "ANNA", "LEO"];
const WORDS = (
  "the door rain light window coffee silence street phone glass shadow paper engine river stairs table " +
  "looks waits turns walks opens closes listens breathes smiles stops runs reaches holds drops watches " +
  "slowly quietly again almost never always somewhere nothing everything tonight tomorrow yesterday"
).split(" ");

/** A seeded generator of numbers in [0, 1): the same seed gives the same script. */
export function random(seed: number): () => number {
  let s = seed >>> 0;
  return () => {
    s = (s * 1664525 + 1013904223) >>> 0;
    return s / 2 ** 32;
  };
}

/** Picks and sentences of the script's words drawn from a seeded generator. */
export function wordsFrom(rnd: () => number) {
  const pick = <T,>(list: readonly T[]) => list[Math.floor(rnd() * list.length)];
  const sentence = (min: number, max: number) => {
    const n = min + Math.floor(rnd() * (max - min + 1));
    const words = Array.from({ length: n }, () => pick(WORDS));
    words[0] = words[0][0].toUpperCase() + words[0].slice(1);
    return words.join(" ") + ".";
  };
  return { pick, sentence };
}

export interface GeneratedScript {
  text: string;
  /** Scene headings in order; each is unique, so a reader can find it on a page. */
  headings: string[];
}

export function generateScript(minutes: number, seed = 7): GeneratedScript {
  const rnd = random(seed);
  const { pick, sentence } = wordsFrom(rnd);
  const lines: string[] = ["Title: The Long Night", "Credit: written by", "Author: Sam Writer", "Draft date: 1 May 2026", ""];
  const headings: string[] = [];
  for (let m = 0; m < minutes; m++) {
    if (m % 2 === 0) {
      const heading = `${m % 4 === 0 ? "INT." : "EXT."} ${pick(PLACES)} ${headings.length + 1} - ${pick(TIMES)}`;
      headings.push(heading);
      lines.push(heading, "");
    }
    lines.push(`${sentence(12, 20)} ${sentence(10, 18)} ${sentence(8, 16)}`, "");
    lines.push(`${sentence(10, 18)} ${sentence(8, 14)}`, "");
    const speeches = 5 + Math.floor(rnd() * 3);
    for (let s = 0; s < speeches; s++) {
      if (m % 10 === 5 && s === 0) {
        lines.push("MARY", sentence(6, 10), "", "JOHN ^", sentence(6, 12), "");
        continue;
      }
      lines.push(pick(CAST));
      if (rnd() < 0.3) lines.push("(quietly)");
      lines.push(`${sentence(5, 14)} ${rnd() < 0.9 ? sentence(4, 12) : ""}`.trim(), "");
    }
    lines.push(`${sentence(8, 16)} ${sentence(6, 14)}`, "");
    if (m % 6 === 5) lines.push("CUT TO:", "");
  }
  lines.push("FADE OUT.");
  return { text: lines.join("\n"), headings };
}
