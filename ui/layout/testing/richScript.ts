// A deterministic script that uses every kind of element the way real scripts write them: a title page
// with values on the lines below their keys, notes inside and around action and speeches (some over
// several lines), boneyards, sections directly followed by synopses, emphasis over the lines of a
// paragraph, dual dialogue, parentheticals, lyrics and transitions. It also lists what must print (every
// cue and dialogue line, in order) and what must never print (the text of notes, boneyards, sections and
// synopses), for tests and benchmarks.

import { random, wordsFrom } from "./generateScript";

export interface RichScript {
  text: string;
  /** Cue names and dialogue lines in the order they are written, as they print. */
  spoken: string[];
  /** Cues and lines of the right column of dual dialogue: printed beside the left one, so not in order. */
  beside: string[];
  /** Words that only stand in notes, boneyards, sections and synopses. */
  hidden: string[];
}

const PLACES = ["KITCHEN", "HARBOUR", "ROOFTOP", "DINER", "HOSPITAL CORRIDOR", "FOREST ROAD", "WAREHOUSE"];
const TIMES = ["DAY", "NIGHT", "MORNING", "LATER", "CONTINUOUS"];
const CAST = ["MARY", "JOHN", "DETECTIVE RUIZ", "ANNA", "LEO"];

/** About `pages` pages of script (a page holds about 1,500 characters of text). */
export function generateRichScript(pages: number, seed = 11): RichScript {
  const rnd = random(seed);
  const { pick, sentence } = wordsFrom(rnd);
  let hiddenCount = 0;
  // Hidden words are unique and carry no letter the printed text could spell by chance.
  const hiddenWord = () => `zq${(hiddenCount++).toString(36)}xj`;
  const hidden: string[] = [];
  const secret = (n: number) => {
    const words = Array.from({ length: n }, hiddenWord);
    hidden.push(...words);
    return words.join(" ");
  };
  const spoken: string[] = [];
  const beside: string[] = [];
  const lines: string[] = [
    "Title:",
    "THE LONG NIGHT",
    "Credit: written by",
    "Author:",
    "Sam Writer",
    "Source: a story by Jo Teller",
    "Draft date: 1 May 2026",
    "Contact:",
    "sam@example.com",
    "+1 555 0100",
    "Copyright: (c) 2026",
    "Notes:",
    "Second pass",
    "",
  ];
  const speech = (cue: string) => {
    const heard = cue.endsWith(" ^") ? beside : spoken;
    lines.push(cue);
    heard.push(cue.replace(/ \^$/, ""));
    if (rnd() < 0.25) lines.push("(quietly)");
    const said = sentence(4, 10);
    if (rnd() < 0.2) {
      lines.push(`${said} [[${secret(2)}]]`);
    } else {
      lines.push(said);
    }
    heard.push(said);
  };
  let size = 0;
  for (let scene = 1; size < pages * 1500; scene++) {
    const start = lines.length;
    if (scene % 8 === 1) lines.push(`# ${secret(2)}`, `= ${secret(3)}`, "");
    lines.push(`${scene % 3 === 0 ? "EXT." : "INT."} ${pick(PLACES)} ${scene} - ${pick(TIMES)}`, "");
    if (scene % 5 === 2) lines.push(`= ${secret(3)}`, "");
    lines.push(`*${sentence(6, 10)}`, `${sentence(4, 8)}*`, "");
    if (scene % 4 === 0) lines.push(sentence(5, 9), "[[", secret(3), "]]", "");
    if (scene % 6 === 3) lines.push(`${sentence(5, 9)} [[${secret(2)}`, secret(2), "]]", "");
    if (scene % 7 === 4) lines.push("/*", secret(4), "", `${secret(3)} */`, "");
    const speeches = 4 + Math.floor(rnd() * 4);
    for (let s = 0; s < speeches; s++) {
      if (s === 1 && scene % 4 === 1) {
        speech("MARY");
        lines.push("");
        speech("JOHN ^");
        lines.push("");
        continue;
      }
      speech(pick(CAST));
      lines.push("");
      if (s === 2) lines.push(`_${sentence(6, 12)}_ [[${secret(1)}]]`, "");
    }
    if (scene % 9 === 5) {
      lines.push("ANNA", "Listen.", "~Row, row, row your boat", "~gently down the stream", "");
      spoken.push("ANNA", "Listen.", "Row, row, row your boat", "gently down the stream");
    }
    if (scene % 5 === 4) lines.push("CUT TO:", "");
    for (let i = start; i < lines.length; i++) size += lines[i].length + 1;
  }
  return { text: lines.join("\n"), spoken, beside, hidden };
}
