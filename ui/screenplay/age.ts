// A rough playing age read from a character's introduction or name.

/** "child", "teens" or the decade ("40s") of an age in years; null outside 1 to 120. */
export function ageBucket(years: number): string | null {
  if (!Number.isFinite(years) || years <= 0 || years > 120) return null;
  if (years < 13) return "child";
  if (years < 20) return "teens";
  return `${Math.floor(years / 10) * 10}s`;
}

const QUALIFIED_DECADE = /\b(early|mid|late)[\s-]*(\d{2})['’]?s\b/;
const DECADE = /\b(\d{2})['’]?s\b/;
// "42 year old" and "42 years old" both give an age in years.
const YEARS_OLD = /(?<!\d)(\d{1,3})[\s-]*years?[\s-]*old\b/;
const ONLY_NUMBER = /^\s*(\d{1,3})\s*$/;
const NUMBER_IN_PARENTHESES = /\(\s*(\d{1,3})\s*\)/;
const OLD_WORDS = /\b(?:elderly|senior|aged|old|older)\b/;
const TEEN_WORDS = /\b(?:teenage|teenager|teenaged|teen|teens|adolescent)\b/;
const CHILD_WORDS = /\b(?:child|kid|boy|girl|toddler|baby|infant)\b/;
const YOUNG_WORDS = /\b(?:young|youthful)\b/;

export function estimateAge(text: string | null | undefined): string | null {
  if (!text) return null;
  const lower = text.toLowerCase();
  let match = QUALIFIED_DECADE.exec(lower);
  if (match) return `${match[1]} ${match[2]}s`;
  match = DECADE.exec(lower);
  if (match) return `${match[1]}s`;
  match = YEARS_OLD.exec(lower) ?? ONLY_NUMBER.exec(lower) ?? NUMBER_IN_PARENTHESES.exec(lower);
  if (match) return ageBucket(Number(match[1]));
  if (OLD_WORDS.test(lower)) return "60s+";
  if (TEEN_WORDS.test(lower)) return "teens";
  if (CHILD_WORDS.test(lower)) return "child";
  if (YOUNG_WORDS.test(lower)) return "20s";
  return null;
}
