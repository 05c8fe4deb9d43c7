// A fake update server for the tests: HTTPS on loopback with the certificate make-fixtures.sh made for
// the test build. Each path answers as the test sets it, and every request is recorded.
//   const server = await startFakeUpdateServer({ dir, port });
//   server.route("/writer/latest.json", { json: {...} });       200 with that JSON
//   server.route("/pkg", { body: buffer, chunkSize, chunkDelayMs }); 200 with the bytes, sent in paced chunks
//   server.route("/pkg", { body: buffer, cutAfter: 1000 });     announces the whole length, sends 1000 bytes, cuts
//   server.route("/pkg", { body: buffer, trickleAfter: 1000, trickleBytesPerSecond: 2 });
//                                                               sends 1000 bytes at once, then 2 bytes a second
//   server.route("/x", { hang: true });                         accepts the request and never answers
//   server.route("/x", { redirect: "http://..." });             302 to that address
//   server.route("/x", { status: 500 });                        that status with a short text
//   server.requests                                             [{method, path, headers}] in arrival order
//   server.clear()                                              ends the answers under way, forgets routes
//   await server.close()                                        ends every connection, stops listening
// An answer ends when its connection closes: nothing is written to, or timed for, a closed connection,
// and clear() and close() leave no timer or socket behind to hold the test process.
import { createServer } from "node:https";
import { readFileSync } from "node:fs";
import { join } from "node:path";

export async function startFakeUpdateServer({ dir, port }) {
  const routes = new Map();
  const requests = [];
  const hanging = new Set();
  // Every open connection and every pending timer, so clear() and close() can end them all.
  const sockets = new Set();
  const timers = new Set();
  const later = (fn, ms) => {
    const timer = setTimeout(() => {
      timers.delete(timer);
      fn();
    }, ms);
    timers.add(timer);
  };
  const every = (fn, ms) => {
    const timer = setInterval(fn, ms);
    timers.add(timer);
    return () => {
      clearInterval(timer);
      timers.delete(timer);
    };
  };
  // Ends the answers under way (hanging, trickled or paced ones); with `everything`, every connection.
  const endAnswers = (everything) => {
    for (const timer of timers) {
      clearTimeout(timer);
      clearInterval(timer);
    }
    timers.clear();
    for (const socket of everything ? sockets : hanging) socket.destroy();
    hanging.clear();
  };
  const server = createServer(
    { key: readFileSync(join(dir, "server-key.pem")), cert: readFileSync(join(dir, "server.pem")) },
    (req, res) => {
      const path = new URL(req.url, "https://127.0.0.1").pathname;
      requests.push({ method: req.method, path, headers: { ...req.headers } });
      const route = routes.get(path);
      if (!route) {
        res.writeHead(404, { "content-type": "text/plain" }).end("not found");
        return;
      }
      if (route.hang) {
        hanging.add(res.socket);
        return;
      }
      if (route.redirect) {
        res.writeHead(302, { location: route.redirect }).end();
        return;
      }
      if (route.status && route.status !== 200) {
        res.writeHead(route.status, { "content-type": "text/plain" }).end(`status ${route.status}`);
        return;
      }
      const body = route.json !== undefined ? Buffer.from(JSON.stringify(route.json)) : Buffer.from(route.body ?? "");
      res.writeHead(200, {
        "content-type": route.json !== undefined ? "application/json" : "application/octet-stream",
        "content-length": body.length,
      });
      if (route.cutAfter !== undefined) {
        hanging.add(res.socket);
        res.write(body.subarray(0, route.cutAfter), () => later(() => res.socket?.destroy(), 50));
        return;
      }
      if (route.trickleAfter !== undefined) {
        hanging.add(res.socket);
        res.write(body.subarray(0, route.trickleAfter));
        let at = route.trickleAfter;
        const stop = every(() => {
          if (at >= body.length || res.destroyed) {
            stop();
            if (!res.destroyed) res.end();
            return;
          }
          res.write(body.subarray(at, at + 1));
          at += 1;
        }, 1000 / (route.trickleBytesPerSecond ?? 2));
        res.on("close", stop);
        return;
      }
      const size = route.chunkSize ?? body.length;
      const socket = res.socket;
      if (route.chunkDelayMs) {
        hanging.add(socket);
        res.on("close", () => hanging.delete(socket));
      }
      let at = 0;
      const next = () => {
        // A client that went away (a program that ended mid-download) gets nothing more.
        if (res.destroyed) return;
        if (at >= body.length) return void res.end();
        const chunk = body.subarray(at, at + size);
        at += size;
        res.write(chunk, (error) => {
          if (error || res.destroyed) return;
          if (route.chunkDelayMs) later(next, route.chunkDelayMs);
          else next();
        });
      };
      next();
    },
  );
  server.on("secureConnection", (socket) => {
    sockets.add(socket);
    socket.on("close", () => sockets.delete(socket));
  });
  server.on("connection", (socket) => {
    sockets.add(socket);
    socket.on("close", () => sockets.delete(socket));
  });
  await new Promise((resolve, reject) => {
    server.once("error", reject);
    server.listen(port, "127.0.0.1", resolve);
  });
  return {
    origin: `https://127.0.0.1:${port}`,
    requests,
    route(path, behaviour) {
      routes.set(path, behaviour);
    },
    clear() {
      routes.clear();
      requests.length = 0;
      endAnswers(false);
    },
    close() {
      endAnswers(true);
      server.closeAllConnections?.();
      return new Promise((resolve) => server.close(() => resolve()));
    },
    /** Timers and connections still open (none once every answer has ended). */
    pending() {
      return { timers: timers.size, sockets: sockets.size };
    },
  };
}
