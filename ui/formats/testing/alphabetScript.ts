// Seeded scripts in one alphabet each, as a writer of that language types them: headings that start
// with INT. or EXT., cues (forced with "@" where the alphabet has no capitals), parentheticals, speeches
// long enough to wrap, numbers among words, sung lines, a side-by-side pair, a forced transition and a
// title page whose draft date is written in the language.
import { random } from "../../layout/testing/generateScript";

export interface Alphabet {
  name: string;
  words: readonly string[];
  /** Put between words: a blank, or nothing for scripts written without blanks. */
  between: string;
  stop: string;
  cast: readonly string[];
  /** Whether the alphabet has capitals (its cues need no "@"). */
  cased: boolean;
  transition: string;
  date: string;
}

export const ALPHABETS: readonly Alphabet[] = [
  { name: "Latin", words: ["river", "stone", "light", "window", "coffee", "morning", "quiet", "garden"], between: " ", stop: ".", cast: ["MARY", "JOHN", "ANNA"], cased: true, transition: "FADE OUT.", date: "5 March 2024" },
  { name: "Cyrillic", words: ["река", "камень", "свет", "окно", "кофе", "утро", "тихо", "сад"], between: " ", stop: ".", cast: ["ИВАН", "МАША", "ОЛЕГ"], cased: true, transition: "ЗАТЕМНЕНИЕ.", date: "5 марта 2024" },
  { name: "Greek", words: ["ποτάμι", "πέτρα", "φως", "παράθυρο", "καφές", "πρωί", "ήσυχα", "κήπος"], between: " ", stop: ".", cast: ["ΝΙΚΟΣ", "ΕΛΕΝΗ", "ΜΑΡΙΑ"], cased: true, transition: "ΣΒΗΣΙΜΟ.", date: "5 Μαρτίου 2024" },
  { name: "Hebrew", words: ["נהר", "אבן", "אור", "חלון", "קפה", "בוקר", "שקט", "גן"], between: " ", stop: ".", cast: ["יוסי", "מרים", "דני"], cased: false, transition: "קטע.", date: "5 במרץ 2024" },
  { name: "Arabic", words: ["نهر", "حجر", "نور", "نافذة", "قهوة", "صباح", "هادئ", "حديقة"], between: " ", stop: ".", cast: ["أمير", "مريم", "سامي"], cased: false, transition: "قطع.", date: "5 مارس 2024" },
  { name: "CJK", words: ["北京", "胡同", "東京", "タワー", "咖啡", "早上", "安静", "花园"], between: "", stop: "。", cast: ["李明", "花子", "王芳"], cased: false, transition: "淡出。", date: "2024年3月5日" },
  { name: "Devanagari", words: ["नदी", "पत्थर", "रोशनी", "खिड़की", "आप", "सुबह", "शांत", "दुनिया"], between: " ", stop: "।", cast: ["रवि", "सीता", "अमित"], cased: false, transition: "कट।", date: "5 मार्च 2024" },
  { name: "Thai", words: ["แม่น้ำ", "หิน", "แสง", "หน้าต่าง", "กาแฟ", "ตอนเช้า", "เงียบ", "สวน"], between: " ", stop: "", cast: ["สมชาย", "มาลี", "ประเสริฐ"], cased: false, transition: "ตัด.", date: "5 มีนาคม 2567" },
];

export function alphabetScript(seed: number, alphabet: Alphabet, scenes = 3): string {
  const rnd = random(seed);
  const pick = <T,>(list: readonly T[]) => list[Math.floor(rnd() * list.length)]!;
  const chance = (p: number) => rnd() < p;
  // A phrase: words of the alphabet (joined as the language joins them), now and then a number or a
  // comma, and at the end the language's full stop.
  const phrase = (min: number, max: number, stop = alphabet.stop) => {
    const n = min + Math.floor(rnd() * (max - min + 1));
    let text = "";
    let lastNumber = false;
    for (let i = 0; i < n; i++) {
      const number = i > 0 && chance(0.15);
      const word = number ? `${1 + Math.floor(rnd() * 200)}` : pick(alphabet.words) + (i < n - 1 && chance(0.1) ? "," : "");
      // A number stands apart by blanks also in a script written without them.
      if (i > 0) text += alphabet.between === "" && !number && !lastNumber ? "" : " ";
      text += word;
      lastNumber = number;
    }
    return text + stop;
  };
  const cue = (name: string) => (alphabet.cased ? name : `@${name}`);
  const lines: string[] = [`Title: ${pick(alphabet.words)}`, `Draft date: ${alphabet.date}`, ""];
  for (let scene = 1; scene <= scenes; scene++) {
    lines.push(`${chance(0.5) ? "INT." : "EXT."} ${pick(alphabet.words).toUpperCase()} - DAY`, "", phrase(4, 30), "");
    const speeches = 2 + Math.floor(rnd() * 3);
    for (let s = 0; s < speeches; s++) {
      lines.push(cue(alphabet.cast[s % alphabet.cast.length]!));
      if (chance(0.4)) lines.push(`(${pick(alphabet.words)})`);
      lines.push(phrase(2, 24), "");
    }
    // A sung line keeps a comma of the screenplay font, whose italic tells it is sung.
    if (chance(0.6)) lines.push(cue(alphabet.cast[0]!), `~${pick(alphabet.words)}, ${phrase(1, 3, "")}`, "");
    if (scene === 2) lines.push(cue(alphabet.cast[1]!), phrase(2, 6), "", `${cue(alphabet.cast[2]!)} ^`, phrase(2, 6), "");
    lines.push(`> ${alphabet.transition}`, "");
  }
  return lines.join("\n");
}
