// The drafts area of the fake web service: drafts of the signed-in user and their editing sessions.
// State: drafts (id → {id, title, logline, status, created_at, updated_at, fountain_source, owner,
// snapshots: the texts a settled conflict replaced, oldest first, as the draft's History keeps them;
// replaced: every text the draft held before its current one; older_pushes: how many stored pushes brought
// back a text the draft had already replaced, which is text going up over a newer draft wherever texts only
// grow, as in the soak; updated_by: the device, or "website", that made the current text}), sessions (draft id → {holder, expiresAt, members: device → {kind, seenAt}}),
// deviceLabels (device → the name others see it by). A device is the key a request carries: each
// computer links with a key of its own. Every route answers 401 to a key the service does not know; a text
// over 900,000 UTF-16 units is refused with 413, as the real service does.
//
// Editing sessions: a check-in keeps the device in the draft's session; one that wants to edit gets the
// lock when it is free, lapsed, already its own, or when it takes over. The answer names the lock's holder
// (mine or not) and the other devices in the session. A leave removes the device and frees its lock. A lock
// or a member not heard from for SESSION_LAPSE_MS lapses, as the real service lets them.
//
// Controls (POST /__control/<name>, see control.mjs):
//   seed-key     {"apiKey", "user": {"id", "email"}}      a key the service accepts, as a device link makes
//   seed-draft   {"draft": {id?, title, fountain_source, logline?, status?}, "userId"?}  → the stored draft
//   session      {"id", "lock": {label, kind} | null, "others": [{kind, label}]}  other computers in the
//                session (the lock's holder among them), as if they had checked in just now
//   device-label {"apiKey", "label"}                       the name other computers see this key's device by
//   draft-edit   {"id", "fountain_source"}                 the draft changes on the service (newer updated_at)
import { randomUUID } from "node:crypto";
import { userOf } from "./account.mjs";

export const draftState = () => ({ drafts: new Map(), sessions: new Map(), deviceLabels: new Map(), clock: 0 });

export const SESSION_LAPSE_MS = 90_000;

export const SIZE_LIMIT = 900_000;
// The length a web page gives the text: UTF-16 code units.
const tooLarge = (text) => typeof text === "string" && text.length > SIZE_LIMIT;
const overLimit = { status: 413, body: { error: "This script is too large." } };

const refused = { status: 401, body: { error: "This computer is no longer connected." } };
const missing = { status: 404, body: { error: "That draft no longer exists." } };
// Time stamps that always move forward, even within one millisecond.
const stamp = (state) => new Date(Date.UTC(2026, 0, 1) + ++state.clock * 1000).toISOString();
const summary = ({ fountain_source, owner, snapshots, replaced, older_pushes, updated_by, ...rest }) => rest;
const full = ({ owner, snapshots, replaced, older_pushes, updated_by, ...rest }) => rest;

// The draft takes a new text from `by`: the one it leaves is remembered as replaced.
function take(state, draft, text, by) {
  if (text !== draft.fountain_source && draft.replaced.has(text)) draft.older_pushes += by === "website" ? 0 : 1;
  if (text !== draft.fountain_source) draft.replaced.add(draft.fountain_source);
  draft.fountain_source = text;
  draft.updated_at = stamp(state);
  draft.updated_by = by;
}
const fresh = (by) => ({ snapshots: [], replaced: new Set(), older_pushes: 0, updated_by: by });

function mine(state, bearer, id) {
  const user = userOf(state, bearer);
  if (!user) return { error: refused };
  const draft = id === undefined ? null : state.drafts.get(id);
  if (id !== undefined && (!draft || draft.owner !== user.id)) return { error: missing };
  return { user, draft };
}

export const draftRoutes = [
  {
    method: "GET",
    pattern: "/drafts",
    handle({ state, bearer }) {
      const { user, error } = mine(state, bearer);
      if (error) return error;
      return { body: { drafts: [...state.drafts.values()].filter((d) => d.owner === user.id).map(summary) } };
    },
  },
  {
    method: "GET",
    pattern: "/drafts/{id}",
    handle({ state, bearer, params }) {
      const { draft, error } = mine(state, bearer, params.id);
      return error ?? { body: { draft: full(draft) } };
    },
  },
  {
    method: "POST",
    pattern: "/drafts",
    handle({ state, bearer, json }) {
      const { user, error } = mine(state, bearer);
      if (error) return error;
      if (tooLarge(json?.fountain_source)) return overLimit;
      const at = stamp(state);
      const draft = {
        id: randomUUID(),
        title: String(json?.title ?? "Untitled"),
        logline: null,
        status: "draft",
        created_at: at,
        updated_at: at,
        fountain_source: String(json?.fountain_source ?? ""),
        owner: user.id,
        ...fresh(bearer),
      };
      state.drafts.set(draft.id, draft);
      return { status: 201, body: { draft: full(draft) } };
    },
  },
  {
    method: "PUT",
    pattern: "/drafts/{id}/source",
    handle({ state, bearer, params, json }) {
      const { draft, error } = mine(state, bearer, params.id);
      if (error) return error;
      if (tooLarge(json?.fountain_source)) return overLimit;
      if (json?.base_updated_at !== draft.updated_at) return { status: 409, body: { draft: full(draft) } };
      // A text that settles a conflict in favour of the computer keeps the one it replaces as a snapshot.
      if (json.snapshot_replaced === true) draft.snapshots.push(draft.fountain_source);
      take(state, draft, String(json.fountain_source ?? ""), bearer);
      return { body: { draft: summary(draft) } };
    },
  },
  {
    method: "POST",
    pattern: "/drafts/{id}/session",
    handle({ state, bearer, params, json }) {
      const { draft, error } = mine(state, bearer, params.id);
      if (error) return error;
      const session = liveSession(state, draft.id);
      const now = Date.now();
      labelOf(state, bearer);
      session.members.set(bearer, { kind: "desktop", seenAt: now });
      const free = session.holder === null || session.holder === bearer;
      if (json?.wants_edit === true && (free || json?.take_over === true)) session.holder = bearer;
      if (session.holder === bearer) session.expiresAt = now + SESSION_LAPSE_MS;
      return { body: { ...sessionAnswer(state, session, bearer), updated_at: draft.updated_at } };
    },
  },
  {
    method: "DELETE",
    pattern: "/drafts/{id}/session",
    handle({ state, bearer, params }) {
      const { draft, error } = mine(state, bearer, params.id);
      if (error) return error;
      const session = liveSession(state, draft.id);
      session.members.delete(bearer);
      if (session.holder === bearer) session.holder = null;
      if (session.members.size === 0) state.sessions.delete(draft.id);
      return { status: 204 };
    },
  },
];

const iso = (ms) => new Date(ms).toISOString();

// The name other computers see a device by: the one a test gave it, else "Computer N" in the order the
// service first heard of it.
function labelOf(state, device) {
  if (!state.deviceLabels.has(device)) state.deviceLabels.set(device, `Computer ${state.deviceLabels.size + 1}`);
  return state.deviceLabels.get(device);
}

// The draft's session with lapsed members and a lapsed lock dropped.
function liveSession(state, id) {
  const session = state.sessions.get(id) ?? { holder: null, expiresAt: 0, members: new Map() };
  state.sessions.set(id, session);
  const now = Date.now();
  for (const [device, member] of session.members) if (now - member.seenAt > SESSION_LAPSE_MS) session.members.delete(device);
  if (session.holder !== null && (now > session.expiresAt || !session.members.has(session.holder))) session.holder = null;
  return session;
}

// The session as the asking device sees it: who holds the lock, and everyone else in the session.
function sessionAnswer(state, session, device) {
  const holder = session.holder === null ? null : session.members.get(session.holder);
  const lock = holder && { mine: session.holder === device, label: labelOf(state, session.holder), kind: holder.kind, expires_at: iso(session.expiresAt) };
  const others = [...session.members]
    .filter(([other]) => other !== device)
    .map(([other, { kind, seenAt }]) => ({ kind, label: labelOf(state, other), last_seen_at: iso(seenAt) }));
  return { lock, others };
}

export const draftControls = {
  "seed-key"(state, { apiKey, user = { id: "user-1", email: "writer@example.com" } }) {
    state.keys.set(apiKey, user);
    return null;
  },
  "seed-draft"(state, { draft, userId = "user-1" }) {
    const at = stamp(state);
    const stored = {
      id: draft.id ?? randomUUID(),
      title: draft.title ?? "Untitled",
      logline: draft.logline ?? null,
      status: draft.status ?? "draft",
      created_at: at,
      updated_at: at,
      fountain_source: draft.fountain_source ?? "",
      owner: userId,
      ...fresh("website"),
    };
    state.drafts.set(stored.id, stored);
    return full(stored);
  },
  session(state, { id, lock = null, others = [] }) {
    const now = Date.now();
    const session = { holder: null, expiresAt: now + SESSION_LAPSE_MS, members: new Map() };
    for (const [i, other] of [...(lock ? [lock] : []), ...others].entries()) {
      const device = `planted-${i}:${other.label}`;
      state.deviceLabels.set(device, String(other.label));
      if (!session.members.has(device)) session.members.set(device, { kind: other.kind ?? "desktop", seenAt: now });
      if (i === 0 && lock) session.holder = device;
    }
    state.sessions.set(id, session);
    return null;
  },
  "device-label"(state, { apiKey, label }) {
    state.deviceLabels.set(apiKey, String(label));
    return null;
  },
  "draft-edit"(state, { id, fountain_source }) {
    const draft = state.drafts.get(id);
    if (!draft) throw new Error("no such draft");
    take(state, draft, fountain_source, "website");
    return full(draft);
  },
};
