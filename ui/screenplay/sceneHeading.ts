// A scene heading taken apart: setting, place, time of day, modifiers and scene number.

export type Setting = "INT" | "EXT" | "INT/EXT";

export interface SceneHeadingParts {
  setting: Setting | null;
  locationName: string;
  locationKey: string;
  timeOfDay: string | null;
  modifiers: string[];
  sceneNumber: string | null;
  forced: boolean;
}

const TIME_WORDS =
  "DAY|DAYTIME|NIGHT|NIGHTTIME|MORNING|AFTERNOON|EVENING|DAWN|DUSK|SUNRISE|SUNSET|NOON|MIDDAY|MIDNIGHT|" +
  "TWILIGHT|MAGIC HOUR|GOLDEN HOUR|CONTINUOUS|CONT'D|CONTD|SAME|SAME TIME|SIMULTANEOUS|LATER|[A-Z0-9' ]+ LATER";
export const TIME_OF_DAY_PATTERN = new RegExp(`^(?:(?:EARLY|LATE)\\s+)?(?:${TIME_WORDS})$`);

export const HEADING_MODIFIERS: readonly string[] = [
  "MOVING",
  "FLASHBACK",
  "DREAM",
  "DREAM SEQUENCE",
  "FANTASY",
  "PRESENT",
  "PRESENT DAY",
  "ESTABLISHING",
  "ESTABLISHING SHOT",
  "INTERCUT",
  "BLACK AND WHITE",
  "B&W",
];
const MODIFIER_SET = new Set(HEADING_MODIFIERS);

/** En or em dashes, two or more hyphens, or one hyphen with blanks on both sides (‘JEAN-PAUL’ stays whole). */
export const HEADING_SEGMENT_SEPARATOR = /\s*[–—]+\s*|\s*-{2,}\s*|\s+-\s+/;

const SCENE_NUMBER = /\s*#([\w.-]+)#\s*$/;
const PREFIX =
  /^(INT\.?\s*\/\s*EXT\.?|EXT\.?\s*\/\s*INT\.?|I\.?\s*\/\s*E\.?|E\.?\s*\/\s*I\.?|INT\.?|EXT\.?|EST\.?)(?=[\s.\-–—]|$)([\s.\-–—]*)/i;
const TRAILING_PUNCTUATION = /[.,;:\s]+$/;

export function normaliseHeadingText(text: string): string {
  return text
    .replace(/[‘’`]/g, "'")
    .replace(/[“”]/g, '"')
    .replace(/\s+/g, " ")
    .trim()
    .toUpperCase();
}

const stripTrailing = (segment: string) => segment.replace(TRAILING_PUNCTUATION, "").trim();

export function locationKeyOf(locationName: string): string {
  return normaliseHeadingText(locationName)
    .split(HEADING_SEGMENT_SEPARATOR)
    .map(stripTrailing)
    .filter((segment) => segment !== "")
    .join(" - ");
}

function settingOf(prefix: string): Setting {
  if (prefix.includes("/")) return "INT/EXT";
  return prefix[0].toUpperCase() === "I" ? "INT" : "EXT";
}

export function parseSceneHeading(text: string): SceneHeadingParts | null {
  let rest = text.replace(/\s+/g, " ").trim();
  if (rest === "") return null;

  let sceneNumber: string | null = null;
  const number = SCENE_NUMBER.exec(rest);
  if (number) {
    sceneNumber = number[1];
    rest = rest.slice(0, number.index).trim();
  }

  const forced = /^\.(?!\.)/.test(rest);
  if (forced) rest = rest.slice(1).trim();

  let setting: Setting | null = null;
  let dashed = false;
  const prefix = PREFIX.exec(rest);
  if (prefix) {
    setting = settingOf(prefix[1]);
    dashed = /[-–—]/.test(prefix[2]);
    rest = rest.slice(prefix[0].length).trim();
  }

  const modifiers: string[] = [];
  rest = rest
    .replace(/\(([^)]*)\)/g, (_part, content: string) => {
      const modifier = normaliseHeadingText(content);
      if (modifier !== "") modifiers.push(modifier);
      return " ";
    })
    .trim();

  const segments = rest
    .split(HEADING_SEGMENT_SEPARATOR)
    .map((segment) => segment.trim())
    .filter((segment) => segment !== "");

  const times: string[] = [];
  const trailingModifiers: string[] = [];
  const minimum = dashed ? 0 : 1;
  while (segments.length > minimum) {
    const last = normaliseHeadingText(segments[segments.length - 1]);
    if (TIME_OF_DAY_PATTERN.test(last)) times.unshift(last);
    else if (MODIFIER_SET.has(last)) trailingModifiers.unshift(last);
    else break;
    segments.pop();
  }

  const placeParts: string[] = [];
  const innerModifiers: string[] = [];
  segments.forEach((segment, index) => {
    const normalised = normaliseHeadingText(segment);
    if (index > 0 && MODIFIER_SET.has(normalised)) {
      innerModifiers.push(normalised);
      return;
    }
    const place = stripTrailing(segment);
    if (place !== "") placeParts.push(place);
  });

  const locationName = placeParts.join(" - ");
  return {
    setting,
    locationName,
    locationKey: locationKeyOf(locationName),
    timeOfDay: times.length > 0 ? times.join(" - ") : null,
    // Trailing modifiers go to the front, modifiers found among the place's segments to the end.
    modifiers: [...trailingModifiers, ...modifiers, ...innerModifiers],
    sceneNumber,
    forced,
  };
}
