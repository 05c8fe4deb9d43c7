// A browser that only records: a desktop entry for https (and http) addresses, made the default handler in
// a data folder's XDG folders (the program's XDG_DATA_HOME, and XDG_CONFIG_HOME under it, launcher.mjs),
// whose program appends each address GIO gives it to a file.
import { existsSync, mkdirSync, readFileSync, writeFileSync } from "node:fs";
import { join } from "node:path";

const ENTRY = "qf-recording-browser.desktop";
// A desktop entry's Exec argument, quoted as the desktop entry format wants it.
const execQuote = (text) => `"${text.replace(/[\\"`$]/g, (c) => `\\${c}`)}"`;
const shellQuote = (text) => `'${String(text).replaceAll("'", "'\\''")}'`;

/** Installs the recording browser over `dataHome`; answers a function giving the addresses opened so far. */
export function installRecordingBrowser(dataHome) {
  const record = join(dataHome, "browser-opened.txt");
  const program = join(dataHome, "recording-browser.sh");
  writeFileSync(program, `#!/bin/sh\nprintf '%s\\n' "$1" >> ${shellQuote(record)}\n`, { mode: 0o755 });
  mkdirSync(join(dataHome, "applications"), { recursive: true });
  writeFileSync(
    join(dataHome, "applications", ENTRY),
    `[Desktop Entry]\nType=Application\nName=Recording browser\nExec=${execQuote(program)} %u\nMimeType=x-scheme-handler/https;x-scheme-handler/http;\nNoDisplay=true\n`,
  );
  mkdirSync(join(dataHome, ".config"), { recursive: true });
  writeFileSync(
    join(dataHome, ".config", "mimeapps.list"),
    `[Default Applications]\nx-scheme-handler/https=${ENTRY}\nx-scheme-handler/http=${ENTRY}\n`,
  );
  return () => (existsSync(record) ? readFileSync(record, "utf8").split("\n").filter(Boolean) : []);
}
