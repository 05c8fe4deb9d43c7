// Runs the fake web service as its own process until it is ended:
//   node tools/fake-web-service/main.mjs DIR [PORT]
// DIR holds the certificates of make-fixtures.sh (and "port", used when PORT is not given). Prints the
// service's origin once it listens; the controls are under "/__control/" (control.mjs).
import { readFileSync } from "node:fs";
import { join } from "node:path";
import { startFakeWebService } from "./service.mjs";

const [dir, portArg] = process.argv.slice(2);
if (!dir) {
  console.error("usage: main.mjs DIR [PORT]");
  process.exit(2);
}
const port = Number(portArg ?? readFileSync(join(dir, "port"), "utf8"));
const service = await startFakeWebService({ dir, port });
console.log(service.origin);
const stop = () => service.close().then(() => process.exit(0));
process.on("SIGTERM", stop);
process.on("SIGINT", stop);
