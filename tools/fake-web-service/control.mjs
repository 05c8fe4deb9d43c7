// The fake web service's controls over HTTPS, for a service running as its own process (main.mjs):
//   POST /__control/script       {"route": "POST /link/poll", "answer": {...}, "times": 1}
//   POST /__control/unscript     {"route": "POST /link/poll"}
//   GET  /__control/requests     the requests received, as JSON
//   POST /__control/certificate  {"name": "stranger" | "trusted"}
//   POST /__control/approve      {"userCode": "...", "user": {"id": "...", "email": "..."}}  (device link)
//   POST /__control/deny         {"userCode": "..."}
//   POST /__control/reset
//   GET  /__control/state        the state as JSON
//   and the drafts area's controls (routes/drafts.mjs: seed-key, seed-draft, session, device-label, draft-edit)
import { approve, deny } from "./routes/account.mjs";
import { draftControls } from "./routes/drafts.mjs";

export function handleControl(service, url, method, text, res) {
  const reply = (status, value) => {
    const body = JSON.stringify(value ?? null);
    res.writeHead(status, { "content-type": "application/json", "content-length": Buffer.byteLength(body) });
    res.end(body);
  };
  let args = {};
  try {
    args = text ? JSON.parse(text) : {};
  } catch {
    return reply(400, { error: "not JSON" });
  }
  const what = url.pathname.slice("/__control/".length);
  try {
    if (method === "GET" && what === "requests") return reply(200, service.requests);
    if (method === "GET" && what === "state") return reply(200, service.state);
    if (method !== "POST") return reply(405, { error: "POST only" });
    switch (what) {
      case "script":
        service.script(args.route, args.answer, { times: args.times ?? Infinity });
        return reply(200, null);
      case "unscript":
        service.unscript(args.route);
        return reply(200, null);
      case "certificate":
        service.useCertificate(args.name);
        return reply(200, null);
      case "approve":
        return reply(200, approve(service.state, args.userCode, args.user));
      case "deny":
        return reply(200, deny(service.state, args.userCode));
      case "reset":
        service.reset();
        return reply(200, null);
      default:
        if (Object.hasOwn(draftControls, what)) return reply(200, draftControls[what](service.state, args));
        return reply(404, { error: `no control ${what}` });
    }
  } catch (error) {
    return reply(400, { error: String(error?.message ?? error) });
  }
}
