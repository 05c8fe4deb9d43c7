// A long, deterministic screenplay for the editor benchmark (about 120 pages).
const NAMES = ["JOHN", "MARY", "DETECTIVE KANE", "OLD WOMAN", "RICO"];
const PLACES = ["KITCHEN", "POLICE STATION", "CITY STREET", "WAREHOUSE", "DINER"];
const TIMES = ["DAY", "NIGHT", "CONTINUOUS", "LATER"];
const ACTION = [
  "The rain hammers the window. Somewhere below, a car alarm starts and stops.",
  "The door swings open. Nobody is there, only the hum of the refrigerator and the smell of coffee gone cold.",
  "She crosses to the table, picks up the envelope, and turns it over twice before she opens it.",
];
const LINES = [
  "I told you we should have left before the bridge closed.",
  "You don't get to decide that. Not tonight.",
  "Then who does? Because from where I'm standing, nobody is deciding anything at all.",
  "Sit down.",
];

export function generateLongScript(scenes = 205) {
  const out = ["Title: The Long Night", "Author: Bench Mark", ""];
  for (let s = 0; s < scenes; s++) {
    out.push(`${s % 3 === 0 ? "EXT." : "INT."} ${PLACES[s % PLACES.length]} - ${TIMES[s % TIMES.length]}`, "");
    out.push(ACTION[s % ACTION.length], "");
    for (let d = 0; d < 5; d++) {
      out.push(NAMES[(s + d) % NAMES.length]);
      if (d % 3 === 1) out.push("(quietly)");
      out.push(LINES[(s + d) % LINES.length]);
      out.push("");
      if (d === 2) out.push(ACTION[(s + d) % ACTION.length], "");
    }
    if (s % 4 === 3) out.push("CUT TO:", "");
  }
  return out.join("\n");
}
