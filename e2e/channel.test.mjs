// End-to-end tests of the command channel, the framework commands, the native menu and the window's
// close request: the real test build under Xvfb, driven through WebKitWebDriver.
//
// The program is started through a small wrapper that records its process id and exit status, so the
// tests can see it end (and with which status) and count its threads.
import assert from "node:assert/strict";
import { chmodSync, existsSync, mkdirSync, readdirSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { after, before, describe, it } from "node:test";
import { freshDataHome, logLines, runOnDisplay, startDisplay, waitFor } from "./lib/launcher.mjs";
import { isAlive as alive, launchProgram } from "./lib/program.mjs";

let x;
before(async () => {
  x = await startDisplay();
});
after(async () => {
  await x?.stop();
});

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

async function withApp(body, { env } = {}) {
  const app = await launchProgram({ display: x.display, env });
  try {
    return await body(app);
  } finally {
    await app.close();
  }
}

// Records events delivered to the page instead of handing them to the page's own code.
async function recordEvents(app, ...events) {
  await app.driver.execute(`window.__recorded = [];
    window.__quillframeEvent = (name, payload) => window.__recorded.push([name, payload]);`);
  for (const event of events) {
    const answer = await app.call("plugin:event|listen", JSON.stringify({ event }));
    assert.equal(typeof answer.ok, "number", JSON.stringify(answer));
  }
}
const recorded = (app) => app.driver.execute("return window.__recorded");

async function windowId(app, title = "^(QuillFrame Writer|.* — QuillFrame Writer)$") {
  const ids = await waitFor(
    async () => (await runOnDisplay(x.display, "xdotool", ["search", "--onlyvisible", "--name", title]).catch(() => "")).trim(),
    { what: `a window named ${title}` },
  );
  return ids.split("\n")[0];
}

// Native keys go to the window under the pointer: the main window sits at the top left.
async function pressKeys(app, ...keys) {
  await windowId(app);
  await runOnDisplay(x.display, "xdotool", ["mousemove", "600", "400"]);
  for (const key of keys) {
    await runOnDisplay(x.display, "xdotool", ["key", key]);
    await sleep(150);
  }
}

describe("framework commands", () => {
  it("refuses what the permission set refuses and the program keeps running", async () => {
    await withApp(async (app) => {
      for (const command of ["plugin:process|exit", "plugin:window|set_size", "plugin:window|close",
                             "plugin:dialog|open", "plugin:opener|reveal_item_in_dir", "plugin:fs|read_file"]) {
        assert.deepEqual(await app.call(command), { err: `${command} is not allowed.` }, command);
      }
      assert.deepEqual(await app.call("plugin:menu|new"), { err: "plugin:menu|new is not available in QuillFrame Writer." });
      assert.deepEqual(await app.call("Quit"), { err: "Command Quit not found" });
      assert.ok(app.running());
      assert.deepEqual(await app.call("plugin:app|version"), { ok: "0.2.6" });
    });
  });

  it("set_title renames the native window", async () => {
    await withApp(async (app) => {
      // The page names the window after its script first; rename it only after that.
      await windowId(app, " — QuillFrame Writer$");
      const title = "Scene 12 — draft.fountain";
      assert.deepEqual(await app.call("plugin:window|set_title", JSON.stringify({ title })), { ok: null });
      const id = await windowId(app, "^Scene 12");
      const name = await runOnDisplay(x.display, "xprop", ["-id", id, "_NET_WM_NAME"]);
      assert.ok(name.includes(`"${title}"`), name);
    });
  });

  it("log writes the page's record under the webview target", async () => {
    await withApp(async (app) => {
      const line = "desktop: could not open link\nforged [INFO] line";
      assert.deepEqual(await app.call("plugin:log|log", JSON.stringify({ level: 4, message: line, location: "e2e" })), { ok: null });
      await waitFor(() => logLines(app).some((l) => l.includes("[webview::e2e][WARN] desktop: could not open link")), {
        what: "the page's log line",
      });
      assert.ok(!logLines(app).some((l) => l.startsWith("forged")), "one record stays one line");
    });
  });

  it("answers bad input with a clear error and stays up", async () => {
    await withApp(async (app) => {
      assert.deepEqual(await app.call("file_modified", "{not json"), {
        err: "The arguments of `file_modified` are not valid JSON.",
      });
      assert.deepEqual(await app.call("file_modified", JSON.stringify({ path: 7 })), {
        err: "invalid args `path` for command `file_modified`: expected a string",
      });
      assert.deepEqual(await app.call("save_export", JSON.stringify({ kind: "pdf" })), {
        err: "Export bytes must be sent as a raw body.",
      });
      // binary bytes where JSON is expected
      const binaryAnswer = await app.driver.executeAsync(`const done = arguments[0];
        fetch('/__ipc/file_modified', {method: 'POST', headers: {'content-type': 'application/json'},
          body: new Uint8Array([0x7b, 0x22, 0xff, 0xfe, 0x00, 0x22, 0x7d])}).then(r => r.json()).then(done, e => done(String(e)));`);
      assert.deepEqual(binaryAnswer, { err: "The arguments of `file_modified` are not valid JSON." });
      // a header value with a byte above 0x7E reaches the command as absent, the call is answered
      const headerAnswer = await app.call("save_export", "x", {
        "content-type": "application/octet-stream",
        "x-export-kind": "pd\u00e9",
      });
      assert.ok("err" in headerAnswer || "ok" in headerAnswer, JSON.stringify(headerAnswer));
      // bodies over the limits: JSON beyond the arguments of the largest script escaped (97 MiB), raw
      // bytes beyond 64 MiB
      for (const [command, type, mib] of [["write_recovery", "application/json", 98], ["save_export", "application/octet-stream", 65]]) {
        const huge = await app.driver.executeAsync(`const [command, type, mib, done] = arguments;
          fetch('/__ipc/' + command, {method: 'POST', headers: {'content-type': type, 'x-export-kind': 'pdf'},
            body: new Uint8Array(mib * 1024 * 1024)}).then(r => r.json()).then(done, e => done(String(e)));`,
          [command, type, mib]);
        assert.deepEqual(huge, { err: `The data sent with ${command} is too large.` });
      }
      assert.deepEqual(await app.call("plugin:app|version"), { ok: "0.2.6" });
    });
  });

  it("a flood of commands is answered once each and leaves no threads behind", async () => {
    await withApp(async (app) => {
      const threads = () => Number(/Threads:\s+(\d+)/.exec(readFileSync(`/proc/${app.pid}/status`, "utf8"))[1]);
      const before = threads();
      const summary = await app.driver.executeAsync(`const done = arguments[0];
        const call = (c) => fetch('/__ipc/' + c, {method: 'POST', body: '{}'}).then(r => r.json());
        const calls = [];
        for (let i = 0; i < 1500; i++) calls.push(call(i % 3 ? 'recent_files' : 'sync_list_drafts'));
        Promise.all(calls).then(all => done({
          answered: all.length,
          shaped: all.every(a => ('ok' in a) !== ('err' in a)),
        }), e => done({error: String(e)}));`);
      assert.deepEqual(summary, { answered: 1500, shaped: true });
      // Workers end after idling (10 s); the serial thread after 30 s. Wait for the pool to drain.
      await waitFor(() => threads() <= before + 1, { timeoutMs: 20000, what: "idle workers to end" });
    });
  });

  it("a command from another origin is refused", async () => {
    await withApp(async (app) => {
      // A sandboxed frame has an opaque origin ("null") although it lives inside our page.
      await app.driver.execute(`const f = document.createElement('iframe');
        f.setAttribute('sandbox', 'allow-scripts'); f.srcdoc = '<p>frame</p>'; document.body.append(f);`);
      await sleep(300);
      await app.driver.command("POST", "/frame", { id: 0 });
      const answer = await app.driver.executeAsync(`const done = arguments[0];
        fetch('quillframe://localhost/__ipc/plugin%3Awindow%7Cset_title', {method: 'POST',
          headers: {'content-type': 'application/json'}, body: JSON.stringify({title: 'TAKEN OVER'})})
          .then(r => r.json()).then(done, e => done({fetchFailed: String(e)}));`);
      await app.driver.command("POST", "/frame/parent", {});
      assert.ok(!("ok" in answer), JSON.stringify(answer));
      if ("err" in answer) assert.match(answer.err, /was refused/);
      assert.equal((await runOnDisplay(x.display, "xdotool", ["search", "--name", "TAKEN OVER"]).catch(() => "")).trim(), "");
    });
  });

  it("a command from another web view is refused", async () => {
    await withApp(async (app) => {
      // Only a WebDriver session can open a second view; it shows our own page, yet is not the main window's.
      const original = await app.driver.command("GET", "/window");
      const { handle } = await app.driver.command("POST", "/window/new", {});
      await app.driver.command("POST", "/window", { handle });
      await waitFor(() => app.driver.execute("return window.__qfFirstScriptAt ?? null"), { what: "the second page" });
      const answer = await app.call("plugin:window|set_title", JSON.stringify({ title: "TAKEN OVER" }));
      assert.match(answer.err, /^Command plugin:window\|set_title was refused: it did not come from the application's window\.$/);
      assert.match((await app.call("recent_files")).err, /was refused/);
      await app.driver.command("POST", "/window", { handle: original });
      assert.deepEqual(await app.call("plugin:app|version"), { ok: "0.2.6" });
    });
  });

  it("an inline command answers while a worker waits in a dialog", async () => {
    await withApp(async (app) => {
      await app.driver.execute(`window.__dialog = 'waiting';
        fetch('/__ipc/plugin%3Adialog%7Cmessage', {method: 'POST', body: JSON.stringify({message: 'Discard changes?',
          title: 'Unsaved changes', okLabel: 'Discard', cancelLabel: 'Keep editing'})})
          .then(r => r.json()).then(a => window.__dialog = a);`);
      await windowId(app, "^Unsaved changes$");
      const started = Date.now();
      const inline = await app.call("read_recovery");
      assert.ok("err" in inline || "ok" in inline);
      // The dialog stays open until it is answered below: a call held behind it would never answer, so
      // the bound only needs to be far above any plausible time on a loaded machine.
      assert.ok(Date.now() - started < 15000, "answered while the dialog is open");
      assert.equal(await app.driver.execute("return window.__dialog"), "waiting");
      // Return presses the dialog's default button, the cancelling one: nothing is discarded by Enter alone.
      await runOnDisplay(x.display, "xdotool", ["mousemove", "640", "430"]);
      await runOnDisplay(x.display, "xdotool", ["key", "Return"]);
      const answer = await waitFor(async () => {
        const a = await app.driver.execute("return window.__dialog");
        return a === "waiting" ? null : a;
      }, { what: "the dialog's answer" });
      assert.deepEqual(answer, { ok: false });
    });
  });
});

describe("quit and close", () => {
  it("Ctrl+Q delivers quit-requested each time and does not end the program", async () => {
    await withApp(async (app) => {
      await recordEvents(app, "quit-requested");
      await pressKeys(app, "ctrl+q");
      await waitFor(async () => (await recorded(app)).length === 1, { what: "quit-requested" });
      assert.deepEqual(await recorded(app), [["quit-requested", null]]);
      await pressKeys(app, "ctrl+q");
      await waitFor(async () => (await recorded(app)).length === 2, { what: "a second quit-requested" });
      await sleep(500);
      assert.ok(app.running());
      assert.deepEqual(await app.call("plugin:app|version"), { ok: "0.2.6" });
    });
  });

  it("the page's quit ends the program with status 0", async () => {
    await withApp(async (app) => {
      // Sent after the script's answer: the program may end before WebDriver could read it otherwise.
      await app.driver.execute("setTimeout(() => fetch('/__ipc/quit', {method: 'POST', body: '{}'}), 200); return 1");
      await waitFor(() => app.status() !== null, { timeoutMs: 10000, what: "the program to end" });
      assert.equal(app.status(), 0);
    });
  });

  it("a close request the page cancels keeps the window", async () => {
    await withApp(async (app) => {
      await recordEvents(app, "quillframe://close-requested");
      await pressKeys(app, "F10", "Down", "Return"); // File > Close Window
      await waitFor(async () => (await recorded(app)).length === 1, { what: "the close request" });
      await sleep(500);
      assert.ok(app.running());
      assert.ok(await windowId(app));
    });
  });

  it("a close request the page lets through closes the window and ends the program", async () => {
    await withApp(async (app) => {
      await recordEvents(app, "quillframe://close-requested");
      await app.driver.execute(`window.__quillframeEvent = (name) => {
        if (name === 'quillframe://close-requested') fetch('/__ipc/plugin%3Awindow%7Cdestroy', {method: 'POST', body: '{}'});
      };`);
      await pressKeys(app, "F10", "Down", "Return");
      await waitFor(() => app.status() !== null, { timeoutMs: 10000, what: "the program to end" });
      assert.equal(app.status(), 0);
    });
  });

  it("with no listener the window closes at once", async () => {
    await withApp(async (app) => {
      await pressKeys(app, "F10", "Down", "Return");
      await waitFor(() => app.status() !== null, { timeoutMs: 10000, what: "the program to end" });
      assert.equal(app.status(), 0);
    });
  });
});

// The page's web process: the program's child named WebKitWebProcess.
function webProcessOf(pid) {
  for (const entry of readdirSync("/proc")) {
    if (!/^\d+$/.test(entry)) continue;
    try {
      const stat = readFileSync(`/proc/${entry}/stat`, "utf8").trim();
      const [, comm, rest] = /^\d+ \((.*)\) (.*)$/.exec(stat);
      if (comm.startsWith("WebKitWebProces") && Number(rest.split(" ")[1]) === pid) return Number(entry);
    } catch {
      // the process ended while we looked
    }
  }
  return null;
}

describe("native menu", () => {
  it("Help > About opens the About window with the name and version only: Close is its one button", async () => {
    await withApp(async (app) => {
      await pressKeys(app, "F10", "Right", "Right", "Right", "Down", "Return");
      const id = await windowId(app, "^About QuillFrame Writer$");
      await sleep(500);
      // The button row: the left half is where "Credits" and "License" would stand, the right end
      // holds "Close". An empty stretch of dialog is one colour; a button is many.
      const info = await runOnDisplay(x.display, "xwininfo", ["-id", id]);
      const width = Number(/Width: (\d+)/.exec(info)[1]);
      const height = Number(/Height: (\d+)/.exec(info)[1]);
      const shot = join(app.dataHome, "about.png");
      await runOnDisplay(x.display, "import", ["-window", id, shot]);
      const colours = async (w, h, left, top) =>
        Number(await runOnDisplay(x.display, "convert", [shot, "-crop", `${w}x${h}+${left}+${top}`, "+repage", "-format", "%k", "info:"]));
      const row = 44;
      assert.equal(await colours(Math.floor(width / 2), row, 0, height - row), 1, "no button left of Close");
      assert.ok((await colours(Math.floor(width / 4), row, width - Math.floor(width / 4), height - row)) > 4, "the Close button");
      assert.ok(app.running());
    });
  });

  it("Edit > Select All acts on the page's focused text, and no Edit shortcut is bound natively", async () => {
    await withApp(async (app) => {
      await recordEvents(app, "quit-requested");
      await app.driver.execute(`const t = document.createElement('textarea'); t.id = 'probe';
        t.value = 'INT. KITCHEN - NIGHT'; document.body.append(t); t.focus(); t.setSelectionRange(0, 0);`);
      await pressKeys(app, "F10", "Right", "Down", "Down", "Down", "Down", "Down", "Down", "Return");
      const selected = await waitFor(async () => {
        const [start, end] = await app.driver.execute("const t = document.getElementById('probe'); return [t.selectionStart, t.selectionEnd]");
        return start === 0 && end === 20 ? [start, end] : null;
      }, { what: "the text to be selected" });
      assert.deepEqual(selected, [0, 20]);
      // Ctrl+Z reaches the page (the menu has no accelerator for it)
      await app.driver.execute(`window.__keys = []; document.getElementById('probe')
        .addEventListener('keydown', (e) => e.key !== 'Control' && window.__keys.push((e.ctrlKey ? 'ctrl+' : '') + e.key));`);
      await pressKeys(app, "ctrl+z", "ctrl+a");
      assert.deepEqual(await app.driver.execute("return window.__keys"), ["ctrl+z", "ctrl+a"]);
      assert.deepEqual(await recorded(app), []);
    });
  });
});

describe("after the page's process died", () => {
  for (const [what, keys] of [
    ["Quit still ends the program", ["ctrl+q"]],
    ["the window still closes although the page listened", ["F10", "Down", "Return"]],
  ]) {
    it(what, async () => {
      await withApp(async (app) => {
        await recordEvents(app, "quit-requested", "quillframe://close-requested");
        const webProcess = webProcessOf(app.pid);
        assert.ok(webProcess, "the page's web process");
        process.kill(webProcess, "SIGKILL");
        await waitFor(() => !alive(webProcess), { what: "the web process to end" });
        await sleep(300);
        await pressKeys(app, ...keys);
        await waitFor(() => app.status() !== null, { timeoutMs: 10000, what: "the program to end" });
        assert.equal(app.status(), 0);
      });
    });
  }
});

describe("restart", () => {
  it("ends the program through its exit path and starts it again in the same process", async () => {
    await withApp(async (app) => {
      const cmdline = () => readFileSync(`/proc/${app.pid}/cmdline`, "utf8").split("\0").filter(Boolean);
      assert.deepEqual(cmdline().slice(1), ["--automation"]);
      await app.driver.execute("setTimeout(() => fetch('/__ipc/plugin%3Aprocess%7Crestart', {method: 'POST', body: '{}'}), 50)");
      // The program starts again as a writer would start it: no arguments, a window of its own.
      await waitFor(() => { try { return cmdline().length === 1; } catch { return false; } }, { what: "the new program" });
      await windowId(app);
      assert.equal(app.status(), null, "the process did not end");
      const zombies = readdirSync("/proc").filter((e) => /^\d+$/.test(e)).filter((e) => {
        try {
          const [, , rest] = /^\d+ \((.*)\) (.*)$/.exec(readFileSync(`/proc/${e}/stat`, "utf8").trim());
          const [state, ppid] = rest.split(" ");
          return state === "Z" && Number(ppid) === app.pid;
        } catch {
          return false;
        }
      });
      assert.deepEqual(zombies, [], "the old helper processes were reaped");
    });
  });
});

describe("opener", () => {
  it("hands an allowed address to the desktop's handler exactly once and a refused one never", async () => {
    const handlerHome = freshDataHome();
    const received = join(handlerHome, "received.txt");
    const script = join(handlerHome, "record-url.sh");
    writeFileSync(script, `#!/bin/sh\nprintf '%s\\n' "$1" >> "${received}"\n`);
    chmodSync(script, 0o755);
    const desktop = `[Desktop Entry]\nType=Application\nName=URL recorder\nExec=${script} %u\nMimeType=x-scheme-handler/https;x-scheme-handler/http;\nNoDisplay=true\n`;
    const mimeapps = "[Default Applications]\nx-scheme-handler/https=qf-url-recorder.desktop\nx-scheme-handler/http=qf-url-recorder.desktop\n";
    try {
      await withApp(async (app) => {
        mkdirSync(join(app.dataHome, "applications"), { recursive: true });
        mkdirSync(join(app.dataHome, ".config"), { recursive: true });
        writeFileSync(join(app.dataHome, "applications", "qf-url-recorder.desktop"), desktop);
        writeFileSync(join(app.dataHome, ".config", "mimeapps.list"), mimeapps);
        const open = (url) => app.call("plugin:opener|open_url", JSON.stringify({ url }));
        for (const url of ["https://quillframe.example/link?code=WXYZ", "http://quillframe.example/signup",
                           "https://QUILLFRAME.example/signup", "https://quillframe.example/signup/"]) {
          assert.deepEqual(await open(url), { err: `Not allowed to open url ${url}` }, url);
        }
        assert.deepEqual(await open("https://quillframe.example/signup?from=desktop"), { ok: null });
        await waitFor(() => existsSync(received), { what: "the handler to run" });
        await sleep(700);
        assert.equal(readFileSync(received, "utf8"), "https://quillframe.example/signup?from=desktop\n");
      });
    } finally {
      rmSync(handlerHome, { recursive: true, force: true });
    }
  });
});
