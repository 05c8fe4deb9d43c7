import { describe, expect, it } from "vitest";
import { makeRig, settle, started, typeAndSave } from "./testing/fakeSync";

const PATH = "/scripts/Pilot.fountain";

async function visibleRig(options: { holder?: string } = {}) {
  const rig = await started(makeRig());
  const id = rig.service.links.get(PATH)!.draftId;
  if (options.holder) rig.service.lockHolder.set(id, options.holder);
  rig.engine.setWindowVisible(true);
  await rig.engine.idle();
  await settle();
  return { rig, id };
}

describe("editing presence", () => {
  it("checks in every 20 s while in front, asking to edit when focused, and holds the lock", async () => {
    const { rig, id } = await visibleRig();
    await rig.clock.advance(2_000);
    rig.engine.windowFocused();
    await settle();
    const checkIns = () => rig.service.calls.filter((call) => call.method === "sessionCheckIn");
    expect(checkIns().length).toBeGreaterThanOrEqual(1);
    expect(checkIns().at(-1)!.args).toEqual([id, true, false]);
    expect(rig.service.lockHolder.get(id)).toBe("Desk");
    const before = checkIns().length;
    await rig.clock.advance(60_000);
    expect(checkIns().length - before).toBe(3);
    expect(rig.engine.getSnapshot().editingElsewhere).toBeNull();
  });

  it("shows editing elsewhere only for a clean, fully sent script, and ends it when the answer grows stale", async () => {
    const { rig } = await visibleRig({ holder: "Laptop" });
    expect(rig.engine.getSnapshot().editingElsewhere).toEqual({ label: "Laptop" });

    rig.doc.text = "typing";
    rig.engine.edited();
    await settle();
    expect(rig.engine.getSnapshot().editingElsewhere).toBeNull();
    rig.doc.text = rig.doc.savedText;
    rig.engine.edited();
    await settle();
    expect(rig.engine.getSnapshot().editingElsewhere).toEqual({ label: "Laptop" });

    // Hidden and not holding the lock: no more check-ins, and the old answer ends the read-only state.
    rig.engine.setWindowVisible(false);
    const asked = rig.service.count("sessionCheckIn");
    await rig.clock.advance(40_001);
    expect(rig.service.count("sessionCheckIn")).toBe(asked);
    expect(rig.engine.getSnapshot().editingElsewhere).toBeNull();
  });

  it("a saved change not yet sent never shows the script as edited elsewhere", async () => {
    const { rig } = await visibleRig({ holder: "Laptop" });
    typeAndSave(rig, "INT. HOUSE - DAY\nNot sent yet.\n");
    await settle();
    expect(rig.engine.getSnapshot().editingElsewhere).toBeNull();
  });

  it("takes over: checks in with the take-over flag, then brings the latest text down", async () => {
    const { rig, id } = await visibleRig({ holder: "Laptop" });
    rig.service.editRemotely(id, "FROM THE LAPTOP\n");
    const states: boolean[] = [];
    rig.engine.subscribe(() => states.push(rig.engine.getSnapshot().takingOver));
    await rig.engine.takeOver();
    await rig.engine.idle();
    await settle();
    expect(states).toContain(true);
    expect(rig.service.calls.filter((c) => c.method === "sessionCheckIn").at(-1)!.args).toEqual([id, true, true]);
    expect(rig.service.lockHolder.get(id)).toBe("Desk");
    expect(rig.doc.text).toBe("FROM THE LAPTOP\n");
    expect(rig.engine.getSnapshot()).toMatchObject({ editingElsewhere: null, takingOver: false, takeOverFailed: false });
  });

  it("a take-over answered without the lock says so", async () => {
    const { rig, id } = await visibleRig({ holder: "Laptop" });
    rig.service.sessionCheckIn = async () => ({
      lock: { mine: false, label: "Laptop", kind: "desktop", expiresAt: "x" },
      others: [],
      updatedAt: rig.service.drafts.get(id)!.updatedAt,
    });
    await rig.engine.takeOver();
    expect(rig.engine.getSnapshot().takeOverFailed).toBe(true);
  });

  it("after the page goes away nothing more is sent for that document, and no poke spins", async () => {
    const { rig, id } = await visibleRig();
    rig.engine.windowFocused();
    await settle();
    rig.engine.leave();
    await settle();
    expect(rig.service.calls.at(-1)).toEqual({ method: "sessionLeave", args: [id] });
    const asked = rig.service.count("sessionCheckIn");
    typeAndSave(rig, "more\n");
    await rig.clock.advance(120_000);
    await rig.engine.idle();
    expect(rig.service.count("sessionCheckIn")).toBe(asked);
    expect(rig.clock.pending().filter((ms) => ms === 0)).toEqual([]);
  });

  it("a service without presence is asked again only after an hour", async () => {
    const rig = await started(makeRig());
    rig.service.presenceOff = true;
    rig.engine.setWindowVisible(true);
    await settle();
    const asked = rig.service.count("sessionCheckIn");
    expect(asked).toBe(1);
    await rig.clock.advance(3_599_000);
    expect(rig.service.count("sessionCheckIn")).toBe(1);
    await rig.clock.advance(1_000);
    expect(rig.service.count("sessionCheckIn")).toBe(2);
  });

  it("backs off after failed check-ins and a deleted draft stops syncing", async () => {
    const rig = await started(makeRig());
    rig.service.failNext("sessionCheckIn", { kind: "server", message: "x", reference: null }, { kind: "server", message: "x", reference: null });
    rig.engine.setWindowVisible(true);
    await settle();
    expect(rig.clock.pending()).toContain(20_000);
    await rig.clock.advance(20_000);
    expect(rig.clock.pending()).toContain(60_000);
    expect(rig.engine.getSnapshot().status.state).toBe("synced");
    rig.service.failNext("sessionCheckIn", { kind: "missing", message: "gone" });
    await rig.clock.advance(60_000);
    expect(rig.engine.getSnapshot()).toMatchObject({ status: { state: "error" }, missing: true });
  });

  it("names the others who have the draft open, keeping the list while it is the same", async () => {
    const { rig } = await visibleRig();
    rig.service.others = [{ kind: "desktop", label: "Laptop", lastSeenAt: "a" }];
    await rig.clock.advance(20_000);
    const first = rig.engine.getSnapshot().others;
    expect(first.map((o) => o.label)).toEqual(["Laptop"]);
    rig.service.others = [{ kind: "desktop", label: "Laptop", lastSeenAt: "b" }];
    await rig.clock.advance(20_000);
    expect(rig.engine.getSnapshot().others).toBe(first);
  });
});

describe("a window back in front", () => {
  /**
   * A holds the lock with its window in front; the window goes behind, the Laptop takes over and stores
   * a text, and A's window comes back within 15 s of its last ask (so only the check-in can tell).
   */
  async function behindWhileLaptopSaves() {
    const { rig, id } = await visibleRig();
    await rig.clock.advance(2_500);
    rig.engine.windowFocused();
    await settle();
    expect(rig.service.lockHolder.get(id)).toBe("Desk");
    rig.engine.windowBlurred();
    await rig.clock.advance(4_000);
    rig.service.lockHolder.set(id, "Laptop");
    rig.service.web.editRemotely(id, "THE LAPTOP'S TEXT\n", "Laptop");
    let release!: () => void;
    rig.service.paused = new Promise((resolve) => (release = resolve));
    rig.engine.windowFocused();
    return { rig, id, release };
  }

  const CASES: { name: string; answer: (rig: Awaited<ReturnType<typeof behindWhileLaptopSaves>>) => Promise<void>; text: string; elsewhere: { label: string } | null }[] = [
    {
      name: "the answer brings the other computer's text and its lock",
      answer: async ({ rig, release }) => {
        rig.service.paused = null;
        release();
      },
      text: "THE LAPTOP'S TEXT\n",
      elsewhere: { label: "Laptop" },
    },
    {
      name: "the service cannot be reached",
      answer: async ({ rig, release }) => {
        rig.service.paused = null;
        rig.service.down = { kind: "offline", message: "No answer." };
        release();
      },
      text: "INT. HOUSE - DAY\n",
      elsewhere: null,
    },
    {
      name: "the service never answers (the hang guard ends the wait)",
      answer: async ({ rig }) => {
        await rig.clock.advance(8_000);
      },
      text: "INT. HOUSE - DAY\n",
      elsewhere: null,
    },
  ];
  for (const { name, answer, text, elsewhere } of CASES) {
    it(`takes no typing on the old text until the draft's state is known: ${name}`, async () => {
      const rigged = await behindWhileLaptopSaves();
      const { rig } = rigged;
      // Read-only at once, before any answer: nothing can be typed on a text that may be old.
      expect(rig.engine.getSnapshot().checking).toBe(true);
      await settle();
      expect(rig.engine.getSnapshot().checking).toBe(true);
      expect(rig.doc.text).toBe("INT. HOUSE - DAY\n");
      await answer(rigged);
      await rig.engine.idle();
      await settle();
      expect(rig.engine.getSnapshot().checking).toBe(false);
      expect(rig.doc.text).toBe(text);
      expect(rig.engine.getSnapshot().editingElsewhere).toEqual(elsewhere);
      expect(rig.engine.getSnapshot().status.state).not.toBe("conflict");
    });
  }

  it("holds nothing for a focus that did not follow a blur, nor for an unlinked script", async () => {
    const { rig } = await visibleRig();
    await rig.clock.advance(2_500);
    rig.engine.windowFocused();
    await settle();
    await rig.clock.advance(2_500);
    rig.engine.windowFocused();
    expect(rig.engine.getSnapshot().checking).toBe(false);

    const unlinked = await started(makeRig({ linked: false }));
    unlinked.engine.setWindowVisible(true);
    unlinked.engine.windowBlurred();
    unlinked.engine.windowFocused();
    expect(unlinked.engine.getSnapshot().checking).toBe(false);
  });
});
