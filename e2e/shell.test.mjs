// End-to-end tests of the application shell: the real test build under Xvfb, driven through
// WebKitWebDriver, with a fresh data folder per start.
import assert from "node:assert/strict";
import { execFileSync, spawn } from "node:child_process";
import { createHash } from "node:crypto";
import { chmodSync, existsSync, mkdirSync, readdirSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { createServer } from "node:net";
import { join } from "node:path";
import { after, before, describe, it } from "node:test";
import {
  binary,
  distDir,
  freshDataHome,
  identifier,
  logLinePattern,
  logLines,
  logPath,
  pageUrl,
  programEnv,
  runOnDisplay,
  startDisplay,
  waitFor,
  withApp as withAppOn,
} from "./lib/launcher.mjs";

const LINE = logLinePattern;

let x;
before(async () => {
  x = await startDisplay();
});
after(async () => {
  await x?.stop();
});

const withApp = (body, options) => withAppOn(x.display, body, options);

// The sorted "'sha256-…'" sources of every script of the page's build output.
function distScriptHashes() {
  const sources = [];
  const walk = (dir) => {
    for (const entry of readdirSync(dir, { withFileTypes: true })) {
      const path = join(dir, entry.name);
      if (entry.isDirectory()) walk(path);
      else if (entry.name.endsWith(".js")) {
        sources.push(`'sha256-${createHash("sha256").update(readFileSync(path)).digest("base64")}'`);
      }
    }
  };
  walk(distDir);
  return sources.sort();
}

describe("start-up", () => {
  it("creates the log file on a first start and every line follows the format", async () => {
    await withApp(async (app) => {
      const path = logPath(app.dataHome);
      assert.ok(existsSync(path), `${path} exists`);
      // Give the log something to say, then check every line.
      await app.driver.execute('location.href = "https://example.org/x"; return 1');
      await waitFor(() => logLines(app).length > 0, { what: "a log line" });
      for (const line of logLines(app)) assert.match(line, LINE);
    });
  });

  it("opens the main window at 1280x860 with a 720x480 minimum", async () => {
    await withApp(async () => {
      const ids = await waitFor(
        async () => (await runOnDisplay(x.display, "xdotool", ["search", "--onlyvisible", "--name", "^(QuillFrame Writer|.* — QuillFrame Writer)$"]).catch(() => "")).trim(),
        { what: "the window" },
      );
      const id = ids.split("\n")[0];
      const info = await runOnDisplay(x.display, "xwininfo", ["-id", id]);
      assert.match(info, /Width: 1280\n/);
      assert.match(info, /Height: 860\n/);
      const hints = await runOnDisplay(x.display, "xprop", ["-id", id, "WM_NORMAL_HINTS"]);
      assert.match(hints, /program specified minimum size: 720 by 480/);
      assert.doesNotMatch(hints, /maximum size/);
    });
  });

  it("ends with status 101 and nothing in the log when there is no display", async () => {
    const dataHome = freshDataHome();
    try {
      const env = programEnv("", dataHome);
      delete env.DISPLAY;
      const child = spawn(binary, [], { env, stdio: ["ignore", "pipe", "pipe"] });
      let stderr = "";
      child.stderr.on("data", (c) => (stderr += c));
      const code = await new Promise((done) => child.once("exit", done));
      assert.equal(code, 101);
      assert.ok(stderr.startsWith("error while building QuillFrame Writer: "), stderr);
      assert.ok(!existsSync(logPath(dataHome)), "no log file");
    } finally {
      rmSync(dataHome, { recursive: true, force: true });
    }
  });

  // The data folder cannot be used: a file stands in its place, or it is read-only (immutable for root,
  // who may write into a read-only folder). Each start is undone by `restore`.
  const unusableDataFolders = [
    {
      name: "a file stands where the data folder goes",
      make: (dataHome) => writeFileSync(join(dataHome, identifier), "not a folder"),
      restore: () => {},
      technical: /^error while building QuillFrame Writer: cannot create the log folder .*: Not a directory \(os error 20\)$/,
      told: (logs) =>
        `QuillFrame Writer could not make its log folder \u201c${logs}\u201d: a file stands where one of its folders should be. Move or rename that file, then start QuillFrame Writer again.`,
    },
    {
      name: "the data folder is read-only",
      make: (dataHome) => {
        mkdirSync(join(dataHome, identifier));
        if (process.getuid() === 0) execFileSync("chattr", ["+i", join(dataHome, identifier)]);
        else chmodSync(join(dataHome, identifier), 0o555);
      },
      restore: (dataHome) => {
        if (process.getuid() === 0) execFileSync("chattr", ["-i", join(dataHome, identifier)]);
        else chmodSync(join(dataHome, identifier), 0o755);
      },
      technical: /^error while building QuillFrame Writer: cannot create the log folder .*: (Operation not permitted|Permission denied) \(os error (1|13)\)$/,
      told: (logs) =>
        `QuillFrame Writer could not make its log folder \u201c${logs}\u201d: you don't have permission to write there. Make that folder writable for your account, then start QuillFrame Writer again.`,
    },
  ];
  const startOn = (dataHome, env = {}) => {
    const child = spawn(binary, [], { env: { ...programEnv(x.display, dataHome), ...env }, stdio: ["ignore", "pipe", "pipe"] });
    const run = { child, stderr: "", exit: null };
    child.stderr.on("data", (c) => (run.stderr += c));
    run.exit = new Promise((done) => child.once("exit", done));
    return run;
  };
  const HEADLINE = "QuillFrame Writer could not start";

  for (const unusable of unusableDataFolders) {
    it(`says in a dialog what it could not make, where and what to do, keeps the technical line on standard error and ends with status 101 when ${unusable.name}`, async () => {
      const dataHome = freshDataHome();
      unusable.make(dataHome);
      try {
        const transcript = join(dataHome, "dialogs.jsonl");
        writeFileSync(join(dataHome, "answers.jsonl"), "");
        const run = startOn(dataHome, { QF_TEST_DIALOGS: join(dataHome, "answers.jsonl"), QF_TEST_DIALOG_LOG: transcript });
        assert.equal(await run.exit, 101);
        const lines = run.stderr.split("\n");
        assert.equal(lines.length, 2, run.stderr); // one line, ended by a line feed
        assert.match(lines[0], unusable.technical);
        const shown = readFileSync(transcript, "utf8").trim().split("\n").map((l) => JSON.parse(l));
        const told = unusable.told(join(dataHome, identifier, "logs"));
        assert.deepEqual(shown.map(({ dialog, title, text }) => ({ dialog, title, text })), [{ dialog: "message", title: HEADLINE, text: told }]);
      } finally {
        unusable.restore(dataHome);
        rmSync(dataHome, { recursive: true, force: true });
      }
    });
  }

  it("the dialog of a failed start is a window of its own that keeps the program until it is closed", async () => {
    const dataHome = freshDataHome();
    unusableDataFolders[0].make(dataHome);
    const run = startOn(dataHome);
    try {
      const id = await waitFor(
        async () => (await runOnDisplay(x.display, "xdotool", ["search", "--onlyvisible", "--name", `^${HEADLINE}$`]).catch(() => "")).trim().split("\n")[0],
        { timeoutMs: 30000, what: "the dialog" },
      );
      assert.match(run.stderr, /^error while building QuillFrame Writer: /);
      assert.equal(run.child.exitCode, null, "waits for the writer");
      await runOnDisplay(x.display, "xdotool", ["windowfocus", "--sync", id]);
      await runOnDisplay(x.display, "xdotool", ["key", "--clearmodifiers", "Return"]);
      assert.equal(await Promise.race([run.exit, new Promise((r) => setTimeout(() => r("still running"), 30000))]), 101);
    } finally {
      run.child.kill("SIGKILL");
      rmSync(dataHome, { recursive: true, force: true });
    }
  });

  it("starts its web process painting on the CPU where its OpenGL can only be software, unless the environment chose otherwise", async () => {
    // The program's descendants by name, read from /proc while it runs.
    const webProcessEnvironment = (pid) => {
      const byParent = new Map();
      for (const name of readdirSync("/proc").filter((n) => /^\d+$/.test(n))) {
        try {
          const stat = readFileSync(`/proc/${name}/stat`, "utf8");
          const parent = Number(stat.slice(stat.lastIndexOf(")") + 2).split(" ")[1]);
          byParent.set(parent, [...(byParent.get(parent) ?? []), Number(name)]);
        } catch {
          // Ended meanwhile.
        }
      }
      const tree = [pid];
      for (let i = 0; i < tree.length; i++) tree.push(...(byParent.get(tree[i]) ?? []));
      const web = tree.find((p) => readFileSync(`/proc/${p}/comm`, "utf8").startsWith("WebKitWebProces"));
      if (!web) return null;
      return new Map(readFileSync(`/proc/${web}/environ`, "utf8").split("\0").filter(Boolean).map((e) => [e.slice(0, e.indexOf("=")), e.slice(e.indexOf("=") + 1)]));
    };
    // Without a render node this machine has no OpenGL but a software one; with one, the choice depends
    // on its driver (the native tests hold that table) and only the environment's rows are checked here.
    const renderNodes = existsSync("/dev/dri") ? readdirSync("/dev/dri").filter((n) => n.startsWith("renderD")) : [];
    const rows = [
      ...(renderNodes.length === 0 ? [[{}, "1"]] : []),
      [{ LIBGL_ALWAYS_SOFTWARE: "1" }, "1"],
      [{ WEBKIT_SKIA_ENABLE_CPU_RENDERING: "0" }, "0"],
      [{ WEBKIT_SKIA_ENABLE_CPU_RENDERING: "0", LIBGL_ALWAYS_SOFTWARE: "1" }, "0"],
    ];
    for (const [env, expected] of rows) {
      await withApp(async (app) => {
        const environment = await waitFor(() => webProcessEnvironment(app.pid), { what: "the web process" });
        assert.equal(environment.get("WEBKIT_SKIA_ENABLE_CPU_RENDERING"), expected, `given ${JSON.stringify(env)}`);
      }, { env });
    }
  });

  it("keeps local storage across restarts", async () => {
    const dataHome = freshDataHome();
    try {
      await withApp((app) => app.driver.execute('localStorage.setItem("quillframe:writer:e2e", "kept"); return 1'), {
        dataHome,
        closeOptions: { keepData: true },
      });
      const value = await withApp((app) => app.driver.execute('return localStorage.getItem("quillframe:writer:e2e")'), {
        dataHome,
        closeOptions: { keepData: true },
      });
      assert.equal(value, "kept");
    } finally {
      rmSync(dataHome, { recursive: true, force: true });
    }
  });
});

describe("navigation guard", () => {
  it("refuses to leave the page and logs the scheme and host only", async () => {
    await withApp(async (app) => {
      await app.driver.execute('location.href = "https://example.org/private?token=abc"; return 1');
      const expected = /^\[[^\]]+\]\[[^\]]+\]\[quillframe_writer_lib\]\[WARN\] refused to navigate the window to https:\/\/example\.org$/;
      await waitFor(() => logLines(app).some((l) => expected.test(l)), { what: "the refusal line" });
      await new Promise((r) => setTimeout(r, 300));
      assert.equal(await app.driver.currentUrl(), pageUrl);
      assert.ok(await app.driver.execute("return window.__qfFirstScriptAt ?? null"), "the page is still loaded");
      assert.equal(logLines(app).filter((l) => expected.test(l)).length, 1);
      for (const text of [app.log(), app.output()]) {
        assert.ok(!text.includes("private"), "no path in the log or on standard error");
        assert.ok(!text.includes("token"), "no query in the log or on standard error");
      }
    });
  });

  it("refuses window.open and a _blank link, logging each", async () => {
    await withApp(async (app) => {
      const opened = await app.driver.execute('return window.open("https://example.org/popup?secret=1") === null');
      assert.equal(opened, true);
      const refusal = /\[quillframe_writer_lib\]\[WARN\] refused to open a new window for https:\/\/example\.org$/;
      await waitFor(() => logLines(app).some((l) => refusal.test(l)), { what: "the window.open refusal" });

      // The page sends outside links to the system browser itself; this one gets past that routing
      // (stopped before it reaches the document) so that the web view's own guard must refuse it.
      await app.driver.execute(`
        window.addEventListener("click", (e) => { if (e.target.id === "qf-e2e-blank") e.stopPropagation(); }, true);
        const a = document.createElement("a");
        a.id = "qf-e2e-blank"; a.href = "https://example.net/page?secret=2"; a.target = "_blank"; a.textContent = "link";
        document.body.appendChild(a); return 1`);
      await app.driver.click(await app.driver.findElement("#qf-e2e-blank"));
      const linkRefusal = /\[quillframe_writer_lib\]\[WARN\] refused to open a new window for https:\/\/example\.net$/;
      await waitFor(() => logLines(app).some((l) => linkRefusal.test(l)), { what: "the _blank refusal" });
      assert.equal(await app.driver.currentUrl(), pageUrl);
      await new Promise((r) => setTimeout(r, 300));
      assert.equal(logLines(app).filter((l) => refusal.test(l)).length, 1, "window.open logged once");
      assert.equal(logLines(app).filter((l) => linkRefusal.test(l)).length, 1, "the link logged once");
      assert.ok(!app.log().includes("secret"));
    });
  });
});

describe("page policy and serving", () => {
  it("serves /index.html with the 13 directives and one hash per script", async () => {
    await withApp(async (app) => {
      const answer = await app.driver.executeAsync(`
        const done = arguments[arguments.length - 1];
        fetch("/index.html").then(
          (r) => done({ status: r.status, type: r.headers.get("content-type"), csp: r.headers.get("content-security-policy") }),
          (e) => done({ error: String(e) }));`);
      assert.equal(answer.status, 200, JSON.stringify(answer));
      assert.equal(answer.type, "text/html");
      const directives = new Map(
        answer.csp.split(";").map((d) => d.trim().split(/\s+/)).map(([name, ...sources]) => [name, sources]),
      );
      assert.deepEqual([...directives.keys()].sort(), [
        "base-uri", "child-src", "connect-src", "default-src", "font-src", "form-action", "frame-ancestors",
        "frame-src", "img-src", "object-src", "script-src", "style-src", "worker-src",
      ]);
      const scriptSrc = directives.get("script-src");
      assert.equal(scriptSrc.filter((s) => s === "'self'").length, 1);
      assert.deepEqual(scriptSrc.filter((s) => s.startsWith("'sha256-")).sort(), distScriptHashes());
    });
  });

  it("refuses eval in the page", async () => {
    await withApp(async (app) => {
      const result = await app.driver.execute(`
        try { eval("1 + 1"); return "evaluated"; } catch (e) { return e.name; }`);
      assert.equal(result, "EvalError");
    });
  });

  it("never connects to a loopback listener from the page", async () => {
    let connections = 0;
    const server = createServer((socket) => {
      connections++;
      socket.destroy();
    });
    await new Promise((r) => server.listen(0, "127.0.0.1", r));
    const { port } = server.address();
    try {
      await withApp(async (app) => {
        const result = await app.driver.executeAsync(
          `const done = arguments[arguments.length - 1];
           fetch("http://127.0.0.1:" + arguments[0] + "/probe").then(() => done("connected"), (e) => done("refused: " + e));`,
          [port],
        );
        assert.match(result, /^refused/);
        await new Promise((r) => setTimeout(r, 300));
      });
      assert.equal(connections, 0);
    } finally {
      server.close();
    }
  });

  it("answers an unknown path with the page", async () => {
    await withApp(async (app) => {
      const answer = await app.driver.executeAsync(`
        const done = arguments[arguments.length - 1];
        fetch("/no/such/page").then(async (r) => done({ status: r.status, type: r.headers.get("content-type"),
          csp: r.headers.get("content-security-policy"), body: await r.text() }), (e) => done({ error: String(e) }));`);
      assert.equal(answer.status, 200, JSON.stringify(answer));
      assert.equal(answer.type, "text/html");
      assert.ok(answer.csp.includes("script-src"));
      assert.equal(answer.body, readFileSync(join(distDir, "index.html"), "utf8"));
    });
  });
});
