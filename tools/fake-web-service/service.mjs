// A fake of the web service for tests: HTTPS on loopback with the certificates make-fixtures.sh made.
// The routes under "/api/v1" answer from the state (keys, device codes, drafts, editing sessions) as the
// real service would; a test can script any route's answer instead, and reads back every request.
//
//   const service = await startFakeWebService({ dir, port });
//   service.script("POST /link/poll", { status: 429, headers: { "retry-after": "30" }, body: {...} });
//   service.script("GET /me", { hang: true });            never answers
//   service.script("GET /me", { delayMs: 500, status: 200, body: {...} });
//   service.script("GET /me", { cutBody: true, ... });    announces the whole body, sends half, cuts
//   service.script("GET /me", { bodyDelayMs: 3000, ... }); sends the headers at once, the body that much later
//   service.script("POST /link/revoke", { refuse: true }); closes the connection without an answer
//   service.script("PUT /drafts/{id}/source", { pass: true, delayMs: 2000 }); the route answers, 2 s late
//   service.script("PUT /drafts/{id}/source", { pass: true, refuse: true }); the route does its work, then
//                                                   the connection closes without the answer
//   service.script("GET /drafts", { stream: { head: '{"drafts":[', fill: " ", bytes: 2 ** 31, tail: "]}", announce: false } });
//                                                   a body of that many bytes made at the pace the reader takes
//                                                   it (head, fill repeated, tail), announced with its length
//                                                   or not (chunked); it ends when the reader leaves
//   service.script("POST /link/start", {...}, { times: 1 }); only for the next matching request
//   service.requests        [{method, path, headers, body, json}] in arrival order (control calls excluded)
//   service.useCertificate("stranger")    serve a certificate the test CA did not sign ("trusted" again)
//   service.state           the state the area routes keep (routes/*.mjs say what they hold)
//   service.reset()         forgets scripts, requests and state; ends hanging answers
//
// Every answer carries "x-quillframe-min-client" (service.minClient, null for none) unless the script
// names its own headers with that key. The same controls are reachable over HTTPS at "/__control/..."
// (see control.mjs) when the service runs as its own process (main.mjs); with `controlPort` they are also
// served on a port of their own whose certificate never changes (service.controlOrigin), so a test can
// still reach them while the service shows the stranger's certificate.
import { createServer } from "node:https";
import { readFileSync } from "node:fs";
import { join } from "node:path";
import { accountRoutes, accountState } from "./routes/account.mjs";
import { draftRoutes, draftState } from "./routes/drafts.mjs";
import { handleControl } from "./control.mjs";

export const API_PREFIX = "/api/v1";
const AREAS = [
  { routes: accountRoutes, state: accountState },
  { routes: draftRoutes, state: draftState },
];

// "/drafts/{id}/session" → a matcher giving {id}.
function compile(pattern) {
  const names = [];
  const source = pattern.replace(/\{(\w+)\}/g, (_, name) => (names.push(name), "([^/]+)"));
  const re = new RegExp(`^${source}$`);
  return (path) => {
    const m = re.exec(path);
    if (!m) return null;
    return Object.fromEntries(names.map((n, i) => [n, decodeURIComponent(m[i + 1])]));
  };
}

function listen(server, port) {
  return new Promise((resolve, reject) => {
    server.once("error", reject);
    server.listen(port, "127.0.0.1", resolve);
  });
}

export async function startFakeWebService({ dir, port, controlPort = null, minClient = "0.1.0" }) {
  const certificates = {
    trusted: { key: readFileSync(join(dir, "server-key.pem")), cert: readFileSync(join(dir, "server.pem")) },
    stranger: { key: readFileSync(join(dir, "stranger-key.pem")), cert: readFileSync(join(dir, "stranger.pem")) },
  };
  const table = AREAS.flatMap((area) =>
    area.routes.map((r) => ({ ...r, match: compile(r.pattern), key: `${r.method} ${r.pattern}` })),
  );
  const scripts = new Map(); // "METHOD /path" (exact path or a route pattern) → [{answer, times}]
  const requests = [];
  const hanging = new Set();
  const freshState = () => Object.assign({}, ...AREAS.map((a) => a.state()));

  const service = {
    origin: `https://127.0.0.1:${port}`,
    controlOrigin: controlPort ? `https://127.0.0.1:${controlPort}` : null,
    requests,
    minClient,
    state: freshState(),
    script(route, answer, { times = Infinity } = {}) {
      if (!scripts.has(route)) scripts.set(route, []);
      scripts.get(route).push({ answer, times });
    },
    unscript(route) {
      scripts.delete(route);
    },
    useCertificate(name) {
      if (!certificates[name]) throw new Error(`no certificate ${name}`);
      server.setSecureContext(certificates[name]);
      // Connections kept open still speak with the old certificate: end them.
      server.closeIdleConnections?.();
    },
    requestsTo(method, path) {
      return requests.filter((r) => r.method === method && r.path === path);
    },
    reset() {
      scripts.clear();
      requests.length = 0;
      service.state = freshState();
      service.minClient = minClient;
      for (const socket of hanging) socket.destroy();
      hanging.clear();
      server.setSecureContext(certificates.trusted);
    },
    close() {
      for (const socket of hanging) socket.destroy();
      const servers = control ? [server, control] : [server];
      return Promise.all(
        servers.map((s) => {
          s.closeAllConnections?.();
          return new Promise((resolve) => s.close(() => resolve()));
        }),
      );
    },
  };

  function scriptFor(method, path, route) {
    for (const key of [`${method} ${path}`, route && route.key]) {
      const queue = key && scripts.get(key);
      if (!queue || queue.length === 0) continue;
      const entry = queue[0];
      entry.times -= 1;
      if (entry.times <= 0) queue.shift();
      return entry.answer;
    }
    return null;
  }

  // Writes `bytes` bytes (head, the fill repeated, tail) as fast as the reader takes them, and stops
  // when it goes away.
  function stream(res, { head = "", fill = " ", bytes, tail = "" }) {
    const chunk = Buffer.from(fill.repeat(Math.ceil((64 * 1024) / fill.length)));
    let left = bytes - Buffer.byteLength(head) - Buffer.byteLength(tail);
    res.on("close", () => (left = -1));
    const more = () => {
      while (left > 0) {
        const piece = left >= chunk.length ? chunk : chunk.subarray(0, left);
        left -= piece.length;
        if (!res.write(piece)) return void res.once("drain", more);
      }
      if (left === 0) res.end(tail);
    };
    res.write(head);
    more();
  }

  function send(req, res, answer) {
    const headers = { ...(service.minClient !== null ? { "x-quillframe-min-client": service.minClient } : {}) };
    let body = answer.body;
    let text = "";
    if (body !== undefined && body !== null && typeof body !== "string" && !Buffer.isBuffer(body)) {
      text = JSON.stringify(body);
      headers["content-type"] = "application/json";
    } else if (body !== undefined && body !== null) {
      text = body;
    }
    Object.assign(headers, answer.headers ?? {});
    const status = answer.status ?? 200;
    if (answer.stream) {
      headers["content-type"] = "application/json";
      if (answer.stream.announce !== false) headers["content-length"] = String(answer.stream.bytes);
      res.writeHead(status, headers);
      return void stream(res, answer.stream);
    }
    const bytes = Buffer.from(text);
    if (answer.cutBody) {
      headers["content-length"] = String(bytes.length);
      res.writeHead(status, headers);
      res.write(bytes.subarray(0, Math.floor(bytes.length / 2)), () => setTimeout(() => res.socket?.destroy(), 50));
      return;
    }
    if (status !== 204 && status !== 304) headers["content-length"] = String(bytes.length);
    res.writeHead(status, headers);
    if (answer.bodyDelayMs) {
      res.flushHeaders();
      hanging.add(res.socket);
      setTimeout(() => res.end(bytes), answer.bodyDelayMs);
      return;
    }
    res.end(status === 204 || status === 304 ? undefined : bytes);
  }

  function answerWith(req, res, answer) {
    const go = () => {
      if (answer.refuse) return void req.socket.destroy();
      if (answer.hang) return void hanging.add(req.socket);
      send(req, res, answer);
    };
    if (answer.delayMs) setTimeout(go, answer.delayMs);
    else go();
  }

  const server = createServer(certificates.trusted, (req, res) => {
    const chunks = [];
    req.on("data", (c) => chunks.push(c));
    req.on("end", () => {
      const url = new URL(req.url, service.origin);
      const text = Buffer.concat(chunks).toString("utf8");
      if (url.pathname.startsWith("/__control/")) return void handleControl(service, url, req.method, text, res);
      let json;
      try {
        json = text === "" ? undefined : JSON.parse(text);
      } catch {
        json = undefined;
      }
      const path = url.pathname.startsWith(API_PREFIX) ? url.pathname.slice(API_PREFIX.length) : null;
      requests.push({ method: req.method, path: path ?? url.pathname, query: url.search, headers: { ...req.headers }, body: text, json });
      if (path === null) return void send(req, res, { status: 404, body: { error: "Not found." } });
      let route = null;
      let params = null;
      for (const r of table) {
        if (r.method !== req.method) continue;
        params = r.match(path);
        if (params) {
          route = r;
          break;
        }
      }
      const scripted = scriptFor(req.method, path, route);
      if (scripted && !scripted.pass) return answerWith(req, res, scripted);
      if (!route) return void send(req, res, { status: 404, body: { error: "Not found." } });
      const bearer = /^Bearer (.+)$/.exec(req.headers.authorization ?? "")?.[1] ?? null;
      const handle = () => route.handle({ state: service.state, params, json, bearer, headers: req.headers });
      if (!scripted) return answerWith(req, res, handle());
      // A scripted pass: the route does its work when the pause is over, and its answer may be lost.
      setTimeout(() => {
        const answer = handle();
        if (scripted.refuse) req.socket.destroy();
        else send(req, res, answer);
      }, scripted.delayMs ?? 0);
    });
  });
  await listen(server, port);
  const control = controlPort
    ? createServer(certificates.trusted, (req, res) => {
        const chunks = [];
        req.on("data", (c) => chunks.push(c));
        req.on("end", () => {
          const url = new URL(req.url, service.controlOrigin);
          if (!url.pathname.startsWith("/__control/")) return void res.writeHead(404).end();
          handleControl(service, url, req.method, Buffer.concat(chunks).toString("utf8"), res);
        });
      })
    : null;
  if (control) await listen(control, controlPort);
  return service;
}
