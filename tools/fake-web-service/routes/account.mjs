// The account area of the fake web service: device link, key revocation and key check.
// State: keys (key → user), revoked (keys revoked, in order), links (device code → {userCode, approved,
// denied, expiresAt, user}), and linkAnswer (what "/link/start" hands out; tests may change it).
import { randomBytes } from "node:crypto";
import { readFileSync } from "node:fs";

export const KEY_PREFIX = JSON.parse(readFileSync(new URL("../../../config/build_defaults.json", import.meta.url), "utf8")).keyPrefix;
const ALPHABET = "BCDFGHJKLMNPQRSTVWXZ";

export const accountState = () => ({
  keys: new Map(),
  revoked: [],
  links: new Map(),
  linkAnswer: { expiresIn: 900, interval: 1, dash: true },
});

function userCode(dash) {
  const letters = [...randomBytes(8)].map((b) => ALPHABET[b % ALPHABET.length]).join("");
  return dash ? `${letters.slice(0, 4)}-${letters.slice(4)}` : letters;
}

export const newKey = () => KEY_PREFIX + randomBytes(24).toString("hex");

const linkByUserCode = (state, code) => [...state.links.values()].find((l) => l.userCode === code) ?? null;
const latestLink = (state) => [...state.links.values()].at(-1) ?? null;

/** The writer approves a code in the browser (the latest one when none is named). */
export function approve(state, code, user = { id: "user-1", email: "writer@example.com" }) {
  const link = code ? linkByUserCode(state, code) : latestLink(state);
  if (!link) throw new Error("no such user code");
  link.approved = true;
  link.user = user;
  return { userCode: link.userCode };
}

export function deny(state, code) {
  const link = code ? linkByUserCode(state, code) : latestLink(state);
  if (!link) throw new Error("no such user code");
  link.denied = true;
  return { userCode: link.userCode };
}

const bad = (error) => ({ status: 400, body: { error } });
const refused = { status: 401, body: { error: "This computer is no longer connected." } };

export const accountRoutes = [
  {
    method: "POST",
    pattern: "/link/start",
    handle({ state }) {
      const { expiresIn, interval, dash } = state.linkAnswer;
      const deviceCode = randomBytes(16).toString("hex");
      const code = userCode(dash);
      state.links.set(deviceCode, { userCode: code, approved: false, denied: false, expiresAt: Date.now() + expiresIn * 1000, user: null });
      return { status: 200, body: { user_code: code, expires_in: expiresIn, interval, device_code: deviceCode } };
    },
  },
  {
    method: "POST",
    pattern: "/link/poll",
    handle({ state, json }) {
      const link = state.links.get(json?.device_code);
      if (!link || Date.now() >= link.expiresAt) return bad("expired_token");
      if (link.denied) {
        state.links.delete(json.device_code);
        return bad("access_denied");
      }
      if (!link.approved) return bad("authorization_pending");
      state.links.delete(json.device_code);
      const key = newKey();
      state.keys.set(key, link.user);
      return { status: 200, body: { api_key: key, user: link.user } };
    },
  },
  {
    method: "POST",
    pattern: "/link/revoke",
    handle({ state, bearer }) {
      if (!bearer || !state.keys.has(bearer)) return refused;
      state.keys.delete(bearer);
      state.revoked.push(bearer);
      return { status: 204 };
    },
  },
  {
    method: "GET",
    pattern: "/me",
    handle({ state, bearer }) {
      const user = bearer && state.keys.get(bearer);
      return user ? { status: 200, body: { user } } : refused;
    },
  },
];

/** The user a key belongs to, or null; for routes of other areas that need a signed-in user. */
export function userOf(state, bearer) {
  return (bearer && state.keys.get(bearer)) ?? null;
}
