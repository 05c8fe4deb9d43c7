// Every program a test starts runs under a session bus of its own (dbus-run-session): without one, GLib
// starts a bus daemon and an accessibility bus on the test display that outlive the test by minutes.
// The bus ends when the program ends, and everything started on it (the accessibility bus, the keyring
// daemon) with it.
//
// A keyring daemon is unlocked on that bus. Its folder is the data folder's "keyrings" (the program's
// XDG_DATA_HOME) and its password is kept beside it, so a program started again over the same data finds
// the same keyring, unlocked with the same password.
import { spawn } from "node:child_process";
import { randomBytes } from "node:crypto";
import { chmodSync, existsSync, mkdirSync, mkdtempSync, readFileSync, writeFileSync } from "node:fs";
import { join } from "node:path";

const quote = (text) => `'${String(text).replaceAll("'", "'\\''")}'`;

export const isAlive = (pid) => {
  try {
    process.kill(pid, 0);
    return true;
  } catch {
    return false;
  }
};

/** The keyring password of a data folder: made on first use, then the same for every later start. */
export function keyringPassword(dataHome) {
  const file = join(dataHome, ".keyring-password");
  if (!existsSync(file)) writeFileSync(file, randomBytes(16).toString("hex"), { mode: 0o600 });
  return file;
}

function script(path, text) {
  writeFileSync(path, text);
  chmodSync(path, 0o755);
  return path;
}

// A session bus that starts nothing on demand: no keyring daemon can appear on it.
const BARE_BUS = `<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-BUS Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:tmpdir=/tmp</listen>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
`;

/**
 * Writes, into a new folder under `parent`, a script that runs `binary` with the arguments it is given
 * under a session bus of its own (and, with `dataHome`, that data folder's keyring). It records the
 * program's process id, its bus address (the file "bus") and its exit status; TERM or INT to the script
 * ends the program, then the bus. `keyring`: "unlocked" (the default), "locked" (the daemon runs over the
 * data folder's keyring without unlocking it: storing asks the writer) or "absent" (no keyring daemon,
 * and none can be started on the bus).
 * Answers {path, dir, pid(), status(), bus(), state()}: pid() is null until the program runs, status() while
 * it runs; state() is the wrapper's own record of its steps (bus, keyring, program, ends) with what the bus
 * and keyring daemons wrote, for a start that fails.
 */
export function sessionWrapper(parent, { binary, dataHome = null, keyring = "unlocked" }) {
  const dir = mkdtempSync(join(parent, "run-"));
  const runtime = join(dir, "runtime");
  mkdirSync(runtime, { mode: 0o700 });
  const withKeyring = dataHome && keyring !== "absent";
  const steps = quote(join(dir, "steps"));
  // Each step of the wrapper, with its time, for a start that fails.
  const stepFunction = `step() { echo "$(date +%H:%M:%S.%N | cut -c1-12) $*" >> ${steps}; }`;
  // The keyring daemon stays in the foreground of this shell, which ends it after the program: left to
  // itself it can outlive the bus. The program starts once the daemon owns its name on the bus, or once
  // the wait has given up (the wait is cut off even when the bus itself does not answer).
  const unlockFlag = keyring === "locked" ? "" : `--unlock `;
  const unlock = withKeyring
    ? `gnome-keyring-daemon --foreground ${unlockFlag}--components=secrets ${keyring === "locked" ? "< /dev/null" : `< ${quote(keyringPassword(dataHome))}`} >> ${steps} 2>&1 &
keyring=$!
step "keyring daemon started: $keyring"
if timeout -k 2 15 gdbus wait --session --timeout 10 org.freedesktop.secrets >> ${steps} 2>&1; then
  step "keyring ready"
else
  step "keyring not ready (the wait ended with $?)"
fi
`
    : "";
  const endKeyring = withKeyring ? `kill -TERM $keyring 2>/dev/null; wait $keyring\n` : "";
  let busConfig = "";
  if (keyring === "absent") {
    writeFileSync(join(dir, "bare-bus.conf"), BARE_BUS);
    busConfig = `--config-file=${quote(join(dir, "bare-bus.conf"))} `;
  }
  // Inside the bus: the keyring, then the program; the shell stays to record the exit status.
  const inner = script(
    join(dir, "in-session.sh"),
    `#!/bin/sh
${stepFunction}
echo "$DBUS_SESSION_BUS_ADDRESS" > ${quote(join(dir, "bus"))}
step "bus: $DBUS_SESSION_BUS_ADDRESS"
${unlock}${quote(binary)} "$@" &
child=$!
echo $child > ${quote(join(dir, "pid"))}
step "program started: $child"
trap 'kill -TERM $child 2>/dev/null' TERM INT
wait $child; status=$?
while kill -0 $child 2>/dev/null; do wait $child; status=$?; done
step "program ended: $status"
${endKeyring}echo $status > ${quote(join(dir, "status"))}
exit $status
`,
  );
  const outer = script(
    join(dir, "run.sh"),
    `#!/bin/sh
${stepFunction}
export XDG_RUNTIME_DIR=${quote(runtime)}
step "session starting"
dbus-run-session ${busConfig}-- ${quote(inner)} "$@" &
session=$!
# Ending the program ends the bus; ending dbus-run-session first would leave its daemon behind.
trap 'kill -TERM "$(cat ${quote(join(dir, "pid"))} 2>/dev/null)" 2>/dev/null' TERM INT
wait $session; status=$?
while kill -0 $session 2>/dev/null; do wait $session; status=$?; done
step "session ended: $status"
exit $status
`,
  );
  const read = (name) => (existsSync(join(dir, name)) ? Number(readFileSync(join(dir, name), "utf8")) : null);
  const bus = () => (existsSync(join(dir, "bus")) ? readFileSync(join(dir, "bus"), "utf8").trim() : null);
  const state = () => (existsSync(join(dir, "steps")) ? readFileSync(join(dir, "steps"), "utf8") : "");
  return { path: outer, dir, pid: () => read("pid"), status: () => read("status"), bus, state };
}

/**
 * Spawns `command` under a session bus of its own (no keyring), for helpers such as WebKitWebDriver
 * that would otherwise start a bus of their own on the display. Answers the child process; TERM to it
 * ends the command, then the bus.
 */
export function spawnInSession(parent, command, args, options) {
  return spawn(sessionWrapper(parent, { binary: command }).path, args, options);
}
