// Seeded scripts for the import round trips: every element a writer uses, in the shapes that trip an
// import up (headings too long for one line, capital action lines, cues with extensions, parentheticals,
// speeches wrapped over several lines, side-by-side pairs, emphasis, forced headings, page breaks).
import { random, wordsFrom } from "../../layout/testing/generateScript";

const PLACES = ["KITCHEN", "HARBOUR", "ROOFTOP", "DINER", "HOSPITAL CORRIDOR", "FOREST ROAD", "WAREHOUSE"];
const LONG_PLACES = ["VW GTI, NORTHBOUND ON THE GOLDEN GATE BRIDGE", "BACK SEAT OF THE OLD STATION WAGON ON THE COAST ROAD"];
const TIMES = ["DAY", "NIGHT", "MORNING", "LATER", "CONTINUOUS"];
const CAST = ["MARY", "JOHN", "DETECTIVE RUIZ", "ANNA", "LEO", "BOB"];
const EXTENSIONS = ["(V.O.)", "(O.S.)"];
const PARENTHETICALS = ["(quietly)", "(beat)", "(to Anna)", "(smiling)"];
const CAPITAL_ACTIONS = ["THE DOOR SLAMS.", "A RIVER.", "SILENCE."];

export interface RoundTripOptions {
  /** Fountain-only shapes a printed page cannot carry: forced headings and emphasis. */
  markup: boolean;
  /** Sung lines (in speeches and on their own) and hyphenated words, which the wrap may break after the hyphen. */
  sungAndHyphenated?: boolean;
}

const HYPHENATED = ["old-fashioned", "long-cold", "so-called", "well-known", "twenty-two", "half-open", "self-made"];
const SONG = ["Row, row, row your boat", "Gently down the stream", "Merrily, merrily, merrily", "Life is but a dream"];

export function roundTripScript(seed: number, scenes: number, { markup, sungAndHyphenated = false }: RoundTripOptions): string {
  const rnd = random(seed);
  const words = wordsFrom(rnd);
  const { pick } = words;
  const chance = (p: number) => rnd() < p;
  // Hyphenated words in about one sentence in two, so that some wraps fall right after a hyphen.
  const sentence = (min: number, max: number) => {
    const plain = words.sentence(min, max);
    if (!sungAndHyphenated || !chance(0.5)) return plain;
    const parts = plain.split(" ");
    parts[Math.floor(rnd() * parts.length)] = pick(HYPHENATED);
    return parts.join(" ").replace(/[^.]$/, "$&.");
  };
  const song = () => {
    const at = Math.floor(rnd() * SONG.length);
    return [`~${SONG[at]}`, ...(chance(0.5) ? [`~${SONG[(at + 1) % SONG.length]}`] : [])];
  };
  const emphasised = (text: string) => {
    if (!markup || !chance(0.4)) return text;
    const words = text.split(" ");
    const at = Math.floor(rnd() * words.length);
    const marker = pick(["*", "**", "_"]);
    words[at] = `${marker}${words[at]}${marker}`;
    return chance(0.3) ? `*${words.join(" ")}*` : words.join(" ");
  };
  const lines: string[] = [];
  if (chance(0.5)) lines.push("Title: The Crossing", "Author: Sam Writer", "Draft date: 1 May 2026", "");
  for (let scene = 1; scene <= scenes; scene++) {
    if (markup && chance(0.15)) lines.push(`.MONTAGE ${scene}`, "");
    else {
      const place = chance(0.15) ? pick(LONG_PLACES) : pick(PLACES);
      lines.push(`${chance(0.5) ? "INT." : "EXT."} ${place} ${scene} - ${pick(TIMES)}`, "");
    }
    lines.push(chance(0.2) ? pick(CAPITAL_ACTIONS) : sentence(6, 24), "");
    const speeches = 2 + Math.floor(rnd() * 4);
    let last = "";
    for (let s = 0; s < speeches; s++) {
      if (chance(0.12)) {
        const [a, b] = [pick(CAST), pick(CAST.filter((c) => c !== last))];
        lines.push(a, emphasised(sentence(3, 9)), "", `${b} ^`, ...(chance(0.3) ? [pick(PARENTHETICALS)] : []), sentence(3, 12), "");
        last = b;
        continue;
      }
      let cue = pick(CAST.filter((c) => c !== last));
      last = cue;
      if (chance(0.15)) cue += ` ${pick(EXTENSIONS)}`;
      lines.push(cue);
      if (chance(0.3)) lines.push(pick(PARENTHETICALS));
      lines.push(emphasised(`${sentence(3, 14)}${chance(0.4) ? ` ${sentence(8, 20)}` : ""}`));
      if (chance(0.15)) lines.push(pick(PARENTHETICALS), sentence(2, 8));
      // A sung line ends the speech it stands in: the next plain line would be action.
      if (sungAndHyphenated && chance(0.15)) lines.push(...song());
      lines.push("");
      if (chance(0.2)) lines.push(emphasised(sentence(5, 14)), "");
      if (sungAndHyphenated && chance(0.1)) lines.push(...song(), "");
    }
    if (chance(0.2)) lines.push("CUT TO:", "");
    if (markup && chance(0.1)) lines.push("===", "");
  }
  return lines.join("\n");
}
