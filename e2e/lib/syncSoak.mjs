// Two real programs take turns on one synced script through the fake web service: each round one of
// them comes to the front, takes over editing, types and saves, while the service now and then fails,
// pauses or loses an answer, and the writer pauses at random. A conflict is settled with one of its three
// answers at random, as a writer would, and a "Sync problem" with File › Sync now.
//
// In some rounds one of the programs is killed (kill -9) and started again over its data folder: the writer
// while its save goes up or right after it answered a conflict, or the other one at any moment.
//
// In some quiet rounds (no service trouble, no website edit, no kill) the writer quits (Ctrl+Q) 190 ms
// after its save and is started again, or opens another script (File › Open…) 300 ms after it and then
// its own again: each time the service must hold the saved text once the program has ended or the other
// script is open (counted as saves not sent at quit or switch).
//
// Afterwards: every text a program saved is still somewhere (the draft, its History, a file or a copy), no
// copy was written over or left empty, and both programs end with the draft's text after a quiet pull.
// Counted on the way: a conflict asked again once answered (the draft changed by no one else since the
// answer, and the writer not killed after it) or asked while the writer's editor, its file and the draft
// hold one text; and pushes the service stored that brought back a text the draft had already replaced
// (texts only grow here, so such a push is older text going up over a newer draft).
// `soak` answers the figures of the run and the problems found; it asserts nothing itself.
import { readdirSync, readFileSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { waitFor } from "./launcher.mjs";
import { badge, blurPage, clickBadge, dialog, editorText, focusPage, press, readOnly, TYPE_AT_END } from "./syncComputers.mjs";
import { chooseMenu } from "./writerMenus.mjs";
import { draftControls } from "../../tools/fake-web-service/routes/drafts.mjs";

/** A small seeded generator, so that a run can be replayed from its seed. */
export function random(seed) {
  let state = seed >>> 0;
  return () => {
    state = (state * 1664525 + 1013904223) >>> 0;
    return state / 2 ** 32;
  };
}

const PUSH = "PUT /drafts/{id}/source";
const PULL = "GET /drafts/{id}";
const CHECK_IN = "POST /drafts/{id}/session";
/** What the service does wrong now and then; `pick` is the seeded generator. */
const TROUBLES = [
  { kind: "push answered busy (503)", route: PUSH, answer: () => ({ status: 503, body: { error: "The service is busy." } }) },
  { kind: "push cut off before it was stored", route: PUSH, answer: () => ({ refuse: true }) },
  { kind: "push stored, its answer lost", route: PUSH, answer: () => ({ pass: true, refuse: true }) },
  { kind: "push throttled (429, 2 s)", route: PUSH, answer: () => ({ status: 429, headers: { "retry-after": "2" }, body: { error: "Slow down." } }) },
  { kind: "push paused 1-5 s", route: PUSH, answer: (pick) => ({ pass: true, delayMs: 1000 + Math.floor(pick() * 4000) }) },
  { kind: "pull cut off", route: PULL, answer: () => ({ refuse: true }), early: true },
  // The take-over's catch-up fails each time: the writer types on the text it had, and its push conflicts.
  { kind: "pulls cut off (3)", route: PULL, answer: () => ({ refuse: true }), times: 3, early: true },
  { kind: "check-in paused 1-3 s", route: CHECK_IN, answer: (pick) => ({ pass: true, delayMs: 1000 + Math.floor(pick() * 2000) }), early: true },
];
const WEBSITE = "draft edited on the website meanwhile";
const ANSWERS = ["Keep this computer's", "Keep the website's", "Save the website's as a copy"];
const SYNCED = new Set(["Synced", "Updated from QuillFrame"]);
/** In step with the draft: synced, or read-only while the other computer edits. */
const settled = (label) => SYNCED.has(label) || (label?.startsWith("Being edited on ") ?? false);
const CONFLICT_DIALOG = "desktop-sync-conflict-title";
/** The conflict dialog is open and its answers can be pressed (not while an answer is being carried out). */
const answerable = (app) =>
  app.driver.execute(
    `const box = document.querySelector('[role="dialog"][aria-labelledby="${CONFLICT_DIALOG}"]');
     return !!box && [...box.querySelectorAll("button[data-choice]")].some((b) => !b.disabled);`,
  );

const sleep = (ms) => new Promise((done) => setTimeout(done, ms));
const percentile = (values, p) => {
  if (values.length === 0) return null;
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.min(sorted.length - 1, Math.ceil((p / 100) * sorted.length) - 1)];
};
export const summary = (values) =>
  values.length === 0
    ? null
    : { n: values.length, mean: Math.round(values.reduce((a, b) => a + b, 0) / values.length), p95: percentile(values, 95), max: Math.max(...values) };

/**
 * Polls `check` every 250 ms; brings `app`'s window to the front every 2.5 s meanwhile, so that it checks in.
 */
async function until(check, what, { app = null, timeoutMs = 60_000 } = {}) {
  let focusedAt = 0;
  return waitFor(
    async () => {
      if (app && Date.now() - focusedAt >= 2_500) {
        focusedAt = Date.now();
        await focusPage(app);
      }
      return check();
    },
    { timeoutMs, intervalMs: 250, what },
  );
}

/** How a round kills a program, when it does. */
const KILLS = ["writer while its save goes up", "writer right after a conflict answer", "the other computer"];

/**
 * Runs `rounds` rounds on two connected programs sharing a draft (`two` from withTwoComputers, `link` from
 * shared). `log` gets one line per round. With `crash` (index → the program started again, as
 * `two.computers.crash`), every third round kills one of them.
 */
/** How a quiet round closes the writer's script right after its save, when it does. */
const LEAVES = ["quit 190 ms after the save", "another script opened 300 ms after the save"];
const ELSEWHERE = "INT. ELSEWHERE - DAY\n";

/**
 * `leave` ({frontWindow, pressQuit} of syncComputers) lets quiet rounds quit right after a save; it needs
 * `crash` to start the program again.
 */
export async function soak({ service, work, two, link, rounds, seed, log = () => {}, crash = null, leave = null }) {
  const pick = random(seed);
  const started = Date.now();
  const [keyA, keyB] = [...service.state.keys.keys()];
  service.state.deviceLabels.set(keyA, "Desk");
  service.state.deviceLabels.set(keyB, "Laptop");
  const computers = [
    { name: "Desk", app: two.a, key: keyA, path: link.pathA },
    { name: "Laptop", app: two.b, key: keyB, path: link.pathB },
  ];
  const draft = () => service.state.drafts.get(link.draftId);
  const holder = () => service.state.sessions.get(link.draftId)?.holder ?? null;
  const fileText = (path) => readFileSync(path, "utf8");
  const figures = {
    seed,
    rounds,
    roundMs: [],
    takeOverMs: [],
    saveToDraftMs: [],
    quietPullMs: [],
    troubles: {},
    conflicts: {},
    syncNow: 0,
    copies: 0,
    kills: {},
    killedAfterAnswer: 0,
    leaves: {},
    unsentAtLeave: 0,
    textsLost: 0,
    copiesWrittenOver: 0,
    askedTwice: 0,
    olderPushes: 0,
  };
  /** Every text a program saved, with the round. */
  const savedTexts = [];
  const problems = [];
  const elsewhere = join(work, "elsewhere.fountain");
  writeFileSync(elsewhere, ELSEWHERE);
  const draftHolds = (text) => draft().fountain_source === text || draft().snapshots.includes(text);

  // Copies are the files beside the two scripts that start with a script's name; each keeps its first text.
  const copies = new Map();
  const spoilt = new Set();
  const stems = computers.map((c) => c.path.slice(work.length + 1).replace(/\.fountain$/, " ("));
  function scanCopies() {
    for (const name of readdirSync(work)) {
      if (!stems.some((stem) => name.startsWith(stem))) continue;
      const text = fileText(join(work, name));
      const fault = text === "" ? "is empty" : copies.has(name) && copies.get(name) !== text ? "was written over" : null;
      if (!copies.has(name)) copies.set(name, text);
      if (fault && !spoilt.has(name)) {
        spoilt.add(name);
        figures.copiesWrittenOver += 1;
        problems.push(`the copy ${name} ${fault}`);
      }
    }
  }

  for (let round = 0; round < rounds; round += 1) {
    const roundStart = Date.now();
    const writer = computers[round % 2];
    const other = computers[(round + 1) % 2];
    const trouble = pick() < 0.4 ? TROUBLES[Math.floor(pick() * TROUBLES.length)] : null;
    if (trouble) figures.troubles[trouble.kind] = (figures.troubles[trouble.kind] ?? 0) + 1;
    // Now and then the draft also changes on the website while the writer types: a conflict to answer.
    const website = pick() < 0.15;
    if (website) figures.troubles[WEBSITE] = (figures.troubles[WEBSITE] ?? 0) + 1;
    const stir = () => service.script(trouble.route, trouble.answer(pick), { times: trouble.times ?? 1 });
    // Every third round kills a program (each computer in turn is the writer then); after a website edit (a
    // conflict to answer) often right after the answer.
    const killRound = crash !== null && round % 3 === 1;
    const kill = !killRound ? null : website && pick() < 0.5 ? KILLS[1] : pick() < 0.5 ? KILLS[0] : KILLS[2];
    let killed = null;
    const killNow = async (computer, how) => {
      killed = how;
      figures.kills[how] = (figures.kills[how] ?? 0) + 1;
      computer.app = await crash(computers.indexOf(computer));
    };
    if (trouble?.early) stir();
    const closing = kill === null && trouble === null && !website && pick() < 0.5 ? LEAVES[round % 2] : null;
    const quitting = closing === LEAVES[0] && leave !== null && crash !== null;
    const switching = closing === LEAVES[1];

    // The writer's window comes to the front, the other's goes behind; the writer takes over editing.
    await blurPage(other.app);
    const takeOverStart = Date.now();
    await until(
      async () => {
        const label = await badge(writer.app);
        if (label?.startsWith("Being edited on ")) {
          await clickBadge(writer.app);
          return false;
        }
        return holder() === writer.key && !(await readOnly(writer.app));
      },
      `round ${round}: ${writer.name} taking over editing`,
      { app: writer.app },
    );
    figures.takeOverMs.push(Date.now() - takeOverStart);
    await sleep(Math.floor(pick() * 1500));

    // The writer types and saves; now and then a second save follows before the first has gone up.
    if (trouble && !trouble.early) stir();
    if (quitting) await leave.frontWindow(writer.app);
    const saves = pick() < 0.25 ? 2 : 1;
    for (let i = 0; i < saves; i += 1) {
      await writer.app.driver.execute(TYPE_AT_END, [`\n${writer.name} writes round ${round}${i ? " again" : ""}.\n`]);
      if (website && i === 0) {
        draftControls["draft-edit"](service.state, { id: link.draftId, fountain_source: `${draft().fountain_source}\nThe website adds a line in round ${round}.\n` });
      }
      await chooseMenu(writer.app, "File", "Save");
      if (i + 1 < saves) await sleep(Math.floor(pick() * 2500));
    }
    const saved = await editorText(writer.app);
    await until(() => fileText(writer.path) === saved, `round ${round}: ${writer.name}'s save`, { timeoutMs: 15_000 });
    savedTexts.push({ round, name: writer.name, text: saved });
    const savedAt = Date.now();
    let closed = null;
    if (quitting || switching) {
      closed = quitting ? LEAVES[0] : LEAVES[1];
      figures.leaves[closed] = (figures.leaves[closed] ?? 0) + 1;
      const index = computers.indexOf(writer);
      let sent;
      if (quitting) {
        await sleep(190);
        await leave.pressQuit();
        // A program still running here is asking whether to quit with its save not sent.
        await waitFor(() => !writer.app.running() && writer.app.status() !== null, { timeoutMs: 20_000, what: "the writer to quit" }).catch(() => null);
        sent = draftHolds(saved);
        writer.app = await crash(index);
      } else {
        const dialogs = two.computers.dialogs[index];
        dialogs.answer({ answer: elsewhere, expect: "open" });
        await sleep(300);
        await chooseMenu(writer.app, "File", "Open…");
        await until(async () => (await editorText(writer.app)) === ELSEWHERE, `round ${round}: ${writer.name} opening another script`, { timeoutMs: 15_000 });
        sent = await waitFor(() => draftHolds(saved), { timeoutMs: 15_000, what: "the save in the draft" }).then(() => true, () => false);
        dialogs.answer({ answer: writer.path, expect: "open" });
        await chooseMenu(writer.app, "File", "Open…");
        await until(async () => (await editorText(writer.app)) === fileText(writer.path), `round ${round}: ${writer.name} opening its script again`, { timeoutMs: 15_000 });
      }
      if (!sent) {
        figures.unsentAtLeave += 1;
        problems.push(`round ${round}: ${writer.name}'s save was not on the service after ${closed}`);
      }
    }
    if (kill === "writer while its save goes up") {
      await sleep(Math.floor(pick() * 4000));
      await killNow(writer, kill);
    } else if (kill === "the other computer") {
      await sleep(Math.floor(pick() * 2000));
      await killNow(other, kill);
    }

    // Until the writer is in step with the draft: a conflict is answered, a sync problem retried.
    let reachedAt = null;
    let syncNowAt = 0;
    // The last answer of this round: the draft as it stood then, and whether a kill may have lost it.
    let answered = null;
    await until(
      async () => {
        if (reachedAt === null && draft().fountain_source === saved) reachedAt = Date.now();
        if (await dialog(writer.app, CONFLICT_DIALOG)) {
          if (!(await answerable(writer.app))) return false;
          const now = draft();
          const same = (await editorText(writer.app)) === now.fountain_source && fileText(writer.path) === now.fountain_source;
          const again = answered !== null && !answered.killed && (now.updated_at === answered.updatedAt || now.updated_by === writer.key);
          if (same || again) {
            figures.askedTwice += 1;
            problems.push(`round ${round}: ${writer.name} was asked ${same ? "about two equal texts" : "again about a conflict it had answered"}`);
          }
          const answer = ANSWERS[Math.floor(pick() * ANSWERS.length)];
          figures.conflicts[answer] = (figures.conflicts[answer] ?? 0) + 1;
          if (answer !== "Keep this computer's") figures.copies += 1;
          answered = { updatedAt: now.updated_at, killed: false };
          await press(writer.app, CONFLICT_DIALOG, answer);
          if (kill === "writer right after a conflict answer" && killed === null) {
            await sleep(Math.floor(pick() * 800));
            figures.killedAfterAnswer += 1;
            answered.killed = true;
            await killNow(writer, kill);
          }
          return false;
        }
        const label = await badge(writer.app);
        if (label === "Conflict") {
          await clickBadge(writer.app);
          return false;
        }
        if (label === "Sync problem" && Date.now() - syncNowAt > 3_000) {
          syncNowAt = Date.now();
          figures.syncNow += 1;
          await chooseMenu(writer.app, "File", "Sync now");
          return false;
        }
        const text = await editorText(writer.app);
        // Started again after its quit, the writer may find the other computer editing: its window got the focus.
        const inStep = closed === LEAVES[0] ? settled(label) : SYNCED.has(label);
        return inStep && draft().fountain_source === text && fileText(writer.path) === text;
      },
      `round ${round}: ${writer.name} in step with the draft`,
      { timeoutMs: 90_000 },
    );
    if (reachedAt !== null) figures.saveToDraftMs.push(reachedAt - savedAt);

    // Half the time the other computer's window comes to the front before its turn and catches up quietly.
    if (pick() < 0.5) {
      const pullStart = Date.now();
      await until(async () => (await editorText(other.app)) === draft().fountain_source, `round ${round}: ${other.name}'s quiet pull`, {
        app: other.app,
      });
      figures.quietPullMs.push(Date.now() - pullStart);
    }
    await sleep(Math.floor(pick() * 2000));
    if (trouble) service.unscript(trouble.route);
    scanCopies();
    figures.roundMs.push(Date.now() - roundStart);
    const met = [trouble?.kind, website && WEBSITE, killed && `killed: ${killed}`, closed].filter(Boolean).map((kind) => `, ${kind}`).join("");
    log(`round ${round}: ${writer.name} wrote${met}, ${Date.now() - roundStart} ms`);
  }

  // The end: each window comes to the front until both hold the draft's text, in the editor and the file.
  for (const computer of computers) await blurPage(computer.app);
  await until(
    async () => {
      const text = draft().fountain_source;
      for (const { app, path } of computers) {
        await focusPage(app);
        if ((await editorText(app)) !== text || fileText(path) !== text || !settled(await badge(app))) return false;
      }
      return true;
    },
    "both computers holding the draft's text",
    { timeoutMs: 90_000 },
  );
  scanCopies();

  const kept = [draft().fountain_source, ...draft().snapshots, ...computers.map((c) => fileText(c.path)), ...copies.values()];
  // Later rounds write on top of a text, so it is kept when a kept text holds it whole.
  for (const { round, name, text } of savedTexts) {
    if (kept.some((place) => place.includes(text))) continue;
    figures.textsLost += 1;
    problems.push(`round ${round}: ${name}'s saved text is nowhere: ${JSON.stringify(text.slice(-80))}`);
  }
  figures.olderPushes = draft().older_pushes;
  if (figures.olderPushes > 0) problems.push(`${figures.olderPushes} stored pushes brought back a text the draft had already replaced`);
  // A kill right after an answer may come before its copy was written, and the answer is then given again.
  const copiesExpected = figures.killedAfterAnswer === 0 ? copies.size === figures.copies : copies.size <= figures.copies;
  if (!copiesExpected) problems.push(`${copies.size} copies beside the scripts, ${figures.copies} made by the answers: ${[...copies.keys()].join(", ")}`);
  const endTexts = computers.map((c) => fileText(c.path));
  if (endTexts[0] !== endTexts[1]) problems.push("the two computers end with different texts");

  return {
    figures: {
      ...figures,
      seconds: Math.round((Date.now() - started) / 1000),
      pushes: service.requests.filter((r) => r.method === "PUT" && r.path === `/drafts/${link.draftId}/source`).length,
      pulls: service.requests.filter((r) => r.method === "GET" && r.path === `/drafts/${link.draftId}`).length,
      checkIns: service.requests.filter((r) => r.method === "POST" && r.path === `/drafts/${link.draftId}/session`).length,
      snapshots: draft().snapshots.length,
    },
    problems,
  };
}

/** The figures as lines of text. */
export function report({ figures, problems }) {
  const ms = (values) => {
    const s = summary(values);
    return s ? `mean ${s.mean} ms, p95 ${s.p95} ms, max ${s.max} ms (${s.n})` : "none";
  };
  const counts = (table) =>
    Object.entries(table)
      .map(([k, v]) => `${k} ${v}`)
      .join(", ") || "none";
  const conflicts = Object.values(figures.conflicts).reduce((a, b) => a + b, 0);
  const kills = Object.values(figures.kills).reduce((a, b) => a + b, 0);
  return [
    `rounds ${figures.rounds} (seed ${figures.seed}) in ${figures.seconds} s; kills ${kills}, conflicts ${conflicts}`,
    `texts lost ${figures.textsLost}, copies written over ${figures.copiesWrittenOver}, conflicts asked twice ${figures.askedTwice}, pushes of a text older than the draft ${figures.olderPushes}`,
    `kills (kill -9, then started again): ${counts(figures.kills)}`,
    `saves not sent at quit or switch: ${figures.unsentAtLeave} (${counts(figures.leaves)})`,
    `round: ${ms(figures.roundMs)}`,
    `take over editing: ${ms(figures.takeOverMs)}`,
    `save to the draft: ${ms(figures.saveToDraftMs)}`,
    `quiet pull on the other computer: ${ms(figures.quietPullMs)}`,
    `service troubles: ${counts(figures.troubles)}`,
    `conflicts answered: ${counts(figures.conflicts)}; Sync now after a problem: ${figures.syncNow}`,
    `requests: ${figures.pushes} pushes, ${figures.pulls} pulls, ${figures.checkIns} check-ins; copies ${figures.copies}, snapshots ${figures.snapshots}`,
    `problems: ${problems.length === 0 ? "none" : problems.join("; ")}`,
  ];
}
