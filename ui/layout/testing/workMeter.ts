// Counts the work a run does, whatever else the machine is doing (runs of the same input differ by a few
// tenths of a percent, as the engine compiles code in the background): a clock, even the processor's, also
// measures the collector and the other work on the machine, which made linear stages read as quadratic on
// a loaded machine.
//
// Work is two counts added together:
// - steps: the blocks of script code executed (loop bodies, branches, function calls), read from the
//   engine's precise coverage counters, so a loop that goes back over what it has read counts every pass;
// - characters: what the built-in string, array and regular-expression methods read or make, counted by
//   wrapping them while the run lasts (a slice copies its length, a search reads up to what it finds), so a
//   stage that copies or searches the rest of its text for every piece counts every copy.
// Not counted: a regular expression's backtracking (only the characters it advances over), spreads and
// string concatenation. Node only (the inspector of the process itself).

import { Session } from "node:inspector";

type Method = (this: unknown, ...args: never[]) => unknown;

interface Counted {
  owner: object;
  name: string;
  /** The characters or elements the call read or made; `before` is what `before` read ahead of the call. */
  work: (self: unknown, args: unknown[], result: unknown, before: number) => number;
  before?: (self: unknown) => number;
}

// The methods as the engine has them, for working out what a counted call read without counting again.
const stringIndexOf = String.prototype.indexOf;
const arrayIndexOf = Array.prototype.indexOf;
const regExpExec = RegExp.prototype.exec;

const lengthOf = (value: unknown): number =>
  typeof value === "string" || Array.isArray(value) ? value.length : value instanceof Uint8Array ? value.length : 0;
const selfLength = (self: unknown) => (typeof self === "string" ? self.length : lengthOf(self));
const resultLength = (_self: unknown, _args: unknown[], result: unknown) => lengthOf(result);
const startAt = (value: unknown, length: number) => {
  const n = Math.trunc(Number(value ?? 0)) || 0;
  return n < 0 ? Math.max(0, length + n) : Math.min(n, length);
};

/** A search from a position reads up to the end of what it finds, or to the end when it finds nothing. */
const searchForward = (self: unknown, args: unknown[], result: unknown) => {
  const length = selfLength(self);
  const from = startAt(args[1], length);
  let found = typeof result === "number" ? result : -1;
  // `includes` does not tell where it found it.
  if (result === true) found = typeof self === "string" ? Reflect.apply(stringIndexOf, self, args) : Reflect.apply(arrayIndexOf, self, args);
  return found >= 0 ? found - from + 1 : length - from;
};
const searchBackward = (self: unknown, args: unknown[], result: unknown) => {
  const length = selfLength(self);
  const from = args[1] === undefined ? length : startAt(args[1], length);
  return typeof result === "number" && result >= 0 ? from - result + 1 : from;
};
const fromStart = (self: unknown, args: unknown[]) => {
  const length = selfLength(self);
  return length - startAt(args[0], length);
};

/**
 * What a regular expression reads: from where it starts (`lastIndex` before the call for a global or
 * sticky one) to the end of its match, or to the end of the text when it finds nothing.
 */
function regExpWork(self: unknown, args: unknown[], result: unknown, lastIndex: number): number {
  const re = self as RegExp;
  const text = String(args[0]);
  const from = re.global || re.sticky ? Math.min(lastIndex, text.length) : 0;
  if (result === null || result === false) return re.sticky ? 1 : text.length - from + 1;
  let end: number;
  if (result !== true) end = (result as RegExpExecArray).index + (result as RegExpExecArray)[0].length;
  else if (re.global || re.sticky) end = re.lastIndex;
  else {
    // `test` does not tell where its match ends: the same search again (it changes nothing without `g` or `y`).
    const match = Reflect.apply(regExpExec, re, [text]) as RegExpExecArray | null;
    end = match ? match.index + match[0].length : text.length;
  }
  return Math.max(1, end - from);
}

const lastIndexOf = (self: unknown) => (self as RegExp).lastIndex;

const COUNTED: Counted[] = [
  ...["slice", "substring", "substr", "trim", "trimStart", "trimEnd", "toUpperCase", "toLowerCase", "toLocaleUpperCase", "toLocaleLowerCase", "normalize", "padStart", "padEnd", "repeat", "concat"].map(
    (name) => ({ owner: String.prototype, name, work: resultLength }),
  ),
  ...["split", "replace", "replaceAll", "match", "matchAll", "search", "localeCompare"].map((name) => ({ owner: String.prototype, name, work: selfLength })),
  { owner: String.prototype, name: "indexOf", work: searchForward },
  { owner: String.prototype, name: "includes", work: searchForward },
  { owner: String.prototype, name: "lastIndexOf", work: searchBackward },
  ...["startsWith", "endsWith"].map((name) => ({ owner: String.prototype, name, work: (_s: unknown, args: unknown[]) => String(args[0]).length + 1 })),
  { owner: RegExp.prototype, name: "exec", work: regExpWork, before: lastIndexOf },
  { owner: RegExp.prototype, name: "test", work: regExpWork, before: lastIndexOf },
  ...["slice", "concat", "flat", "join", "toSorted", "toReversed", "toSpliced"].map((name) => ({ owner: Array.prototype, name, work: resultLength })),
  ...["filter", "map", "forEach", "reduce", "reduceRight", "flatMap", "sort", "reverse", "fill", "copyWithin", "shift", "unshift"].map(
    (name) => ({ owner: Array.prototype, name, work: selfLength }),
  ),
  { owner: Array.prototype, name: "indexOf", work: searchForward },
  { owner: Array.prototype, name: "includes", work: searchForward },
  { owner: Array.prototype, name: "lastIndexOf", work: searchBackward },
  { owner: Array.prototype, name: "splice", work: fromStart },
  { owner: Array, name: "from", work: resultLength },
  { owner: JSON, name: "stringify", work: resultLength },
  { owner: JSON, name: "parse", work: (_s, args) => lengthOf(args[0]) },
  { owner: TextEncoder.prototype, name: "encode", work: resultLength },
];

/** Counts the work of runs; one at a time in a process (the engine has one set of coverage counters). */
export class WorkMeter {
  private readonly session = new Session();
  private characters = 0;

  constructor() {
    this.session.connect();
    this.post("Profiler.enable");
    // Code compiled from here on counts its blocks: start the meter before the code it measures first runs.
    this.post("Profiler.startPreciseCoverage", { callCount: true, detailed: true });
  }

  /**
   * The work `run` does, awaited when it answers a promise. A run that answers at once is counted without
   * a turn of the event loop, so nothing else (the test runner's messages) runs inside its count; an
   * awaited run may count a few steps of what else runs meanwhile.
   */
  async measure(run: () => unknown): Promise<number> {
    this.takeSteps(); // what ran before is not this run's
    this.characters = 0;
    const restore = this.wrapBuiltIns();
    let restored = false;
    try {
      const answer = run();
      if (answer instanceof Promise) await answer;
      restore();
      restored = true;
      return this.takeSteps() + this.characters;
    } finally {
      if (!restored) restore();
    }
  }

  stop(): void {
    this.post("Profiler.stopPreciseCoverage");
    this.post("Profiler.disable");
    this.session.disconnect();
  }

  private post(method: string, params?: object): unknown {
    let answer: unknown;
    let failure: Error | null = null;
    // The process's own inspector answers at once, before post returns.
    this.session.post(method, params ?? {}, (error, result) => {
      failure = error;
      answer = result;
    });
    if (failure) throw failure;
    return answer;
  }

  /** Blocks executed since the last take (taking resets the counters). */
  private takeSteps(): number {
    const { result } = this.post("Profiler.takePreciseCoverage") as { result: Array<{ functions: Array<{ ranges: Array<{ count: number }> }> }> };
    let steps = 0;
    for (const script of result) for (const fn of script.functions) for (const range of fn.ranges) steps += range.count;
    return steps;
  }

  private wrapBuiltIns(): () => void {
    const saved: Array<[object, string, PropertyDescriptor]> = [];
    const count = (amount: number) => {
      this.characters += amount;
    };
    for (const { owner, name, work, before } of COUNTED) {
      const descriptor = Object.getOwnPropertyDescriptor(owner, name);
      if (!descriptor || typeof descriptor.value !== "function") continue;
      const original = descriptor.value as Method;
      saved.push([owner, name, descriptor]);
      Object.defineProperty(owner, name, {
        ...descriptor,
        // Calls made from inside a counted call (a callback of `map`, the matching inside `replace`) are
        // counted as well: they are work of their own.
        value: function (this: unknown, ...args: never[]) {
          const ahead = before ? before(this) : 0;
          const result = Reflect.apply(original, this, args);
          count(work(this, args, result, ahead));
          return result;
        },
      });
    }
    return () => {
      for (const [owner, name, descriptor] of saved) Object.defineProperty(owner, name, descriptor);
    };
  }
}
