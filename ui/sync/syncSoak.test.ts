import { describe, expect, it } from "vitest";
import { resolve, type ResolveChoice } from "./syncOperations";
import { ACCOUNT, FakeWeb, linkFor, ManualClock, makeRig, settle, type Rig } from "./testing/fakeSync";

/** A small seeded generator, so that a failing round can be replayed. */
function random(seed: number) {
  let state = seed >>> 0;
  return () => {
    state = (state * 1664525 + 1013904223) >>> 0;
    return state / 2 ** 32;
  };
}

const CHOICES: ResolveChoice[] = ["keepMine", "keepTheirs", "saveTheirsAsCopy"];

async function twoComputers() {
  const clock = new ManualClock();
  const web = new FakeWeb();
  const base = "Title: Pilot\n\nINT. HOUSE - DAY\n";
  const draft = web.addDraft("Pilot", base);
  const make = (computer: string, path: string) => {
    const rig = makeRig({ computer, path, text: base, linked: false, clock, web });
    rig.service.links.set(path, linkFor(draft, base));
    return rig;
  };
  const a = make("Desk", "/desk/Pilot.fountain");
  const b = make("Laptop", "/laptop/Pilot.fountain");
  for (const rig of [a, b]) {
    rig.engine.setAccount(ACCOUNT);
    rig.engine.setDocument(rig.doc.path, 1);
    rig.engine.setWindowVisible(true);
  }
  await clock.advance(0);
  return { clock, web, a, b, draftId: draft.id };
}

async function untilQuiet(rigs: Rig[]) {
  for (const rig of rigs) await rig.engine.idle();
  await settle();
}

describe("two computers taking turns", () => {
  it.each([1, 2, 3])("seed %i: 20 rounds lose no saved text and end with the same text on both", async (seed) => {
    const next = random(seed);
    const { clock, web, a, b, draftId } = await twoComputers();
    const rigs = [a, b];
    const lastSaved = new Map<Rig, string>();
    // A conflict asked again once answered (no one else changed the draft since), or about two equal texts.
    const answeredAt = new Map<Rig, string>();
    let askedTwice = 0;
    const answer = async (rig: Rig, choice: ResolveChoice) => {
      const now = web.drafts.get(draftId)!;
      const last = answeredAt.get(rig);
      if (last !== undefined && (now.updatedAt === last || web.updatedBy.get(draftId) === rig.service.computer)) askedTwice += 1;
      if (rig.doc.text === now.fountainSource && rig.doc.savedText === now.fountainSource) askedTwice += 1;
      answeredAt.set(rig, now.updatedAt);
      await resolve(rig.engine, choice);
    };
    const failures = [
      { kind: "offline", message: "x" },
      { kind: "server", message: "Busy.", reference: null },
      { kind: "throttled", message: "Slow down.", retryAfter: 2 },
    ];

    for (let round = 0; round < 20; round += 1) {
      const writer = rigs[round % 2];
      const reader = rigs[(round + 1) % 2];
      await writer.engine.takeOver();
      await untilQuiet(rigs);
      if (next() < 0.3) writer.service.failNext(next() < 0.5 ? "push" : "getDraft", failures[Math.floor(next() * failures.length)]);
      const text = `${writer.doc.text}round ${round} by ${writer.service.computer}\n`;
      writer.doc.text = text;
      writer.engine.edited();
      writer.doc.savedText = text;
      writer.engine.saved();
      lastSaved.set(writer, text);
      await clock.advance(3_000 + Math.floor(next() * 70_000));
      await untilQuiet(rigs);
      for (const rig of rigs) {
        if (rig.engine.getSnapshot().status.state === "conflict") {
          await answer(rig, CHOICES[Math.floor(next() * CHOICES.length)]);
          await untilQuiet(rigs);
        }
      }
      await clock.advance(16_000);
      reader.engine.windowFocused();
      await untilQuiet(rigs);
    }

    // The end: each asks the service until both are in step.
    for (let i = 0; i < 6; i += 1) {
      for (const rig of rigs) {
        if (rig.engine.getSnapshot().status.state === "conflict") await answer(rig, "keepTheirs");
        await rig.engine.syncNow();
        await untilQuiet(rigs);
      }
      await clock.advance(61_000);
      await untilQuiet(rigs);
    }
    for (const rig of rigs) expect(rig.engine.getSnapshot().status.state).toBe("synced");
    expect(a.doc.savedText).toBe(b.doc.savedText);
    expect(a.doc.savedText).toBe(web.drafts.get(draftId)!.fountainSource);

    // Every last save is somewhere: in the draft, a file or a copy; no copy was written over.
    const copies = rigs.flatMap((rig) => rig.service.copies);
    for (const [, text] of lastSaved) {
      const places = [web.drafts.get(draftId)!.fountainSource, a.doc.savedText, b.doc.savedText, ...copies.map((c) => c.contents)];
      expect(places.some((place) => place.includes(text))).toBe(true);
    }
    for (const rig of rigs) expect(new Set(rig.service.copies.map((c) => c.path)).size).toBe(rig.service.copies.length);
    expect({ askedTwice, olderPushes: web.olderPushes }).toEqual({ askedTwice: 0, olderPushes: 0 });
  }, 30_000);
});
