// Runs the fake web service as its own process until it is ended:
//   node tools/fake-web-service/main.mjs DIR [PORT [CONTROL_PORT]]
// DIR holds the certificates of make-fixtures.sh (and "port", used when PORT is not given). Prints the
// service's origin once it listens, then the origin of its controls ("/__control/", control.mjs): the
// control port when one is given (its certificate never changes), else the service's own.
import { readFileSync } from "node:fs";
import { join } from "node:path";
import { startFakeWebService } from "./service.mjs";

const [dir, portArg, controlArg] = process.argv.slice(2);
if (!dir) {
  console.error("usage: main.mjs DIR [PORT]");
  process.exit(2);
}
const port = Number(portArg ?? readFileSync(join(dir, "port"), "utf8"));
const service = await startFakeWebService({ dir, port, controlPort: controlArg ? Number(controlArg) : null });
console.log(`${service.origin} ${service.controlOrigin ?? service.origin}`);
const stop = () => service.close().then(() => process.exit(0));
process.on("SIGTERM", stop);
process.on("SIGINT", stop);
