// The drafts area of the fake web service: drafts of the signed-in user and their editing sessions.
// State: drafts (id → {id, title, logline, status, created_at, updated_at, fountain_source, owner,
// snapshots}), sessions (draft id → {lock, others}). Every route answers 401 to a key the service does not
// know; a text over 900,000 UTF-16 units is refused with 413, as the real service does.
//
// Controls (POST /__control/<name>, see control.mjs):
//   seed-key     {"apiKey", "user": {"id", "email"}}      a key the service accepts, as a device link makes
//   seed-draft   {"draft": {id?, title, fountain_source, logline?, status?}, "userId"?}  → the stored draft
//   session      {"id", "lock": {mine, label, kind, expires_at} | null, "others": [...]}  another holder
//   draft-edit   {"id", "fountain_source"}                 the draft changes on the service (newer updated_at)
import { randomUUID } from "node:crypto";
import { userOf } from "./account.mjs";

export const draftState = () => ({ drafts: new Map(), sessions: new Map(), clock: 0 });

export const SIZE_LIMIT = 900_000;
// The length a web page gives the text: UTF-16 code units.
const tooLarge = (text) => typeof text === "string" && text.length > SIZE_LIMIT;
const overLimit = { status: 413, body: { error: "This script is too large." } };

const refused = { status: 401, body: { error: "This computer is no longer connected." } };
const missing = { status: 404, body: { error: "That draft no longer exists." } };
// Time stamps that always move forward, even within one millisecond.
const stamp = (state) => new Date(Date.UTC(2026, 0, 1) + ++state.clock * 1000).toISOString();
const summary = ({ fountain_source, owner, snapshots, ...rest }) => rest;
const full = ({ owner, snapshots, ...rest }) => rest;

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
        snapshots: 0,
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
      // A text that settles a conflict in favour of the computer is kept as a new snapshot.
      if (json.snapshot_replaced === true) draft.snapshots += 1;
      draft.fountain_source = String(json.fountain_source ?? "");
      draft.updated_at = stamp(state);
      return { body: { draft: summary(draft) } };
    },
  },
  {
    method: "POST",
    pattern: "/drafts/{id}/session",
    handle({ state, bearer, params, json }) {
      const { draft, error } = mine(state, bearer, params.id);
      if (error) return error;
      const session = state.sessions.get(draft.id) ?? { lock: null, others: [] };
      if (json?.wants_edit && (!session.lock || session.lock.mine || json?.take_over)) {
        session.lock = { mine: true, label: "This computer", kind: "desktop", expires_at: stamp(state) };
      }
      state.sessions.set(draft.id, session);
      return { body: { lock: session.lock, others: session.others, updated_at: draft.updated_at } };
    },
  },
  {
    method: "DELETE",
    pattern: "/drafts/{id}/session",
    handle({ state, bearer, params }) {
      const { draft, error } = mine(state, bearer, params.id);
      if (error) return error;
      state.sessions.delete(draft.id);
      return { status: 204 };
    },
  },
];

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
      snapshots: 0,
    };
    state.drafts.set(stored.id, stored);
    return full(stored);
  },
  session(state, { id, lock = null, others = [] }) {
    state.sessions.set(id, { lock, others });
    return null;
  },
  "draft-edit"(state, { id, fountain_source }) {
    const draft = state.drafts.get(id);
    if (!draft) throw new Error("no such draft");
    draft.fountain_source = fountain_source;
    draft.updated_at = stamp(state);
    return full(draft);
  },
};
