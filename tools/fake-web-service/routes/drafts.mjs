// The drafts area of the fake web service: drafts of the signed-in user and their editing sessions.
// State: drafts (id → {id, title, logline, status, created_at, updated_at, fountain_source, owner}),
// sessions (draft id → {lock, others}). Draft sync extends these routes; every one answers 401 to a key
// the service does not know.
import { randomBytes } from "node:crypto";
import { userOf } from "./account.mjs";

export const draftState = () => ({ drafts: new Map(), sessions: new Map(), clock: 0 });

const refused = { status: 401, body: { error: "This computer is no longer connected." } };
const missing = { status: 404, body: { error: "That draft no longer exists." } };
// Time stamps that always move forward, even within one millisecond.
const stamp = (state) => new Date(Date.UTC(2026, 0, 1) + ++state.clock * 1000).toISOString();
const summary = ({ fountain_source, owner, ...rest }) => rest;
const full = ({ owner, ...rest }) => rest;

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
      const at = stamp(state);
      const draft = {
        id: randomBytes(8).toString("hex"),
        title: String(json?.title ?? "Untitled"),
        logline: null,
        status: "draft",
        created_at: at,
        updated_at: at,
        fountain_source: String(json?.fountain_source ?? ""),
        owner: user.id,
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
      if (json?.base_updated_at !== draft.updated_at) return { status: 409, body: { draft: full(draft) } };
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
      if (json?.wants_edit && (!session.lock || json?.take_over)) {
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
