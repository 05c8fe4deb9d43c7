/**
 * A stand-in for Harper in unit tests: it marks the words of a small table (with their suggestions)
 * unless the word was imported, and counts the engine objects it hands out and gets back.
 */
import type { HarperLint, HarperSuggestion, LintOptions, SpellingEngine } from "../harperEngine";
import { SUGGESTION_REPLACE } from "../harperEngine";

export interface FakeWord {
  kind: "Spelling" | "Typo";
  suggestions: string[];
  message?: string;
}

export const FAKE_WORDS: Record<string, FakeWord> = {
  teh: { kind: "Typo", suggestions: ["the"], message: "Did you mean the definite article?" },
  blorf: { kind: "Spelling", suggestions: ["blob", "bloc"] },
  zorp: { kind: "Spelling", suggestions: [] },
  // The engine knows the word, only in other capitals.
  nasa: { kind: "Spelling", suggestions: ["NASA"] },
};

export class FakeEngine implements SpellingEngine {
  constructor(private readonly words: Record<string, FakeWord> = FAKE_WORDS) {}
  imported: string[] = [];
  texts: string[] = [];
  handedOut = 0;
  freed = 0;
  disposed = false;
  /** Holds every lint until released. */
  gate: Promise<void> = Promise.resolve();

  config: Record<string, boolean | null> = {};
  async setup() {}
  async setLintConfig(config: Record<string, boolean | null>) {
    this.config = { ...this.config, ...config };
  }
  async importWords(words: string[]) {
    this.imported.push(...words);
  }
  async lint(text: string, _options: LintOptions): Promise<HarperLint[]> {
    this.texts.push(text);
    await this.gate;
    const lints: HarperLint[] = [];
    for (const match of text.matchAll(/[\p{L}']+/gu)) {
      const word = this.words[match[0].toLowerCase()];
      if (!word || this.imported.includes(match[0].toLowerCase())) continue;
      lints.push(this.lintOf(match.index!, match[0], word));
    }
    return lints;
  }
  async dispose() {
    this.disposed = true;
  }

  private object<T extends object>(value: T): T & { free(): void } {
    this.handedOut++;
    return Object.assign(value, { free: () => void this.freed++ });
  }

  private lintOf(start: number, problem: string, word: FakeWord): HarperLint {
    const upper = problem === problem.toUpperCase();
    return this.object({
      span: () => this.object({ start, end: start + problem.length }),
      lint_kind: () => word.kind,
      get_problem_text: () => problem,
      message: () => word.message ?? `Did you mean to spell \`${problem}\` this way?`,
      suggestions: (): HarperSuggestion[] =>
        word.suggestions.map((text) =>
          this.object({ kind: () => SUGGESTION_REPLACE, get_replacement_text: () => (upper ? text.toUpperCase() : text) }),
        ),
    });
  }
}
