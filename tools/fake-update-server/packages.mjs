// Update packages for the tests: a copy of the test program under another version, signed with
// minisign at test time (the keys come from make-fixtures.sh or are made here; none is committed).
import { execFileSync } from "node:child_process";
import { readFileSync, writeFileSync } from "node:fs";
import { join } from "node:path";

// The program with every NUL-terminated "<from>" version text replaced by "<to>" (same length).
export function programWithVersion(program, from, to) {
  if (from.length !== to.length) throw new Error("the versions must have the same length");
  const bytes = Buffer.from(readFileSync(program));
  const needle = Buffer.from(`${from}\0`);
  let count = 0;
  for (let at = bytes.indexOf(needle); at !== -1; at = bytes.indexOf(needle, at + 1)) {
    bytes.write(to, at, "latin1");
    count++;
  }
  if (count === 0) throw new Error(`${from} is not in ${program}`);
  return bytes;
}

// The ".minisig" text of `bytes` signed with `secretKey` and that trusted comment.
export function sign(work, secretKey, bytes, trustedComment, name = "package") {
  const file = join(work, name);
  writeFileSync(file, bytes);
  execFileSync("minisign", ["-S", "-s", secretKey, "-m", file, "-x", `${file}.minisig`, "-t", trustedComment], {
    stdio: ["ignore", "ignore", "pipe"],
  });
  return readFileSync(`${file}.minisig`, "utf8");
}

// A key pair of its own (no password): { publicKey, secretKey } file paths.
export function makeKeyPair(work, name = "other") {
  const publicKey = join(work, `${name}.pub`);
  const secretKey = join(work, `${name}.key`);
  execFileSync("minisign", ["-G", "-W", "-f", "-p", publicKey, "-s", secretKey], { stdio: "ignore" });
  return { publicKey, secretKey };
}

export function manifest({ version, url, signature, notes, platform = platformName(), date = "2026-12-01T09:00:00Z" }) {
  return { version, notes, pub_date: date, platforms: { [platform]: { url, signature } } };
}

// This machine's platform name as the program gives it ("linux-x86_64", ...).
export function platformName() {
  const cpu = { x64: "x86_64", arm64: "aarch64", ia32: "i686", arm: "armv7" }[process.arch] ?? "unknown";
  return `linux-${cpu}`;
}
