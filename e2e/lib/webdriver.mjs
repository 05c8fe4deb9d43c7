// A tiny W3C WebDriver client over Node's built-in fetch: just what the end-to-end tests use.

export class WebDriverError extends Error {
  constructor(method, path, status, value) {
    super(`${method} ${path} -> ${status}: ${value?.error ?? ""} ${value?.message ?? JSON.stringify(value)}`);
    this.status = status;
    this.error = value?.error;
  }
}

export class WebDriver {
  constructor(base, sessionId) {
    this.base = base;
    this.sessionId = sessionId;
  }

  // `signal` ends the request early (a start that can no longer come).
  static async request(base, method, path, body, signal) {
    const response = await fetch(base + path, {
      method,
      signal,
      headers: body === undefined ? {} : { "content-type": "application/json" },
      body: body === undefined ? undefined : JSON.stringify(body),
    });
    const text = await response.text();
    const value = text ? JSON.parse(text).value : null;
    if (!response.ok) throw new WebDriverError(method, path, response.status, value);
    return value;
  }

  // Starts a session: WebKitWebDriver launches `binary` with `args`.
  static async newSession(base, { browserName, binary, args = [] }, signal) {
    const capabilities = {
      alwaysMatch: { browserName, "webkitgtk:browserOptions": { binary, args } },
    };
    const value = await WebDriver.request(base, "POST", "/session", { capabilities }, signal);
    return new WebDriver(base, value.sessionId);
  }

  command(method, path, body) {
    return WebDriver.request(this.base, method, `/session/${this.sessionId}${path}`, body);
  }

  setTimeouts(timeouts) {
    return this.command("POST", "/timeouts", timeouts);
  }
  // Runs `script` as a function body; `return` gives the result.
  execute(script, args = []) {
    return this.command("POST", "/execute/sync", { script, args });
  }
  // Runs `script` as a function body whose last argument is the callback that gives the result.
  executeAsync(script, args = []) {
    return this.command("POST", "/execute/async", { script, args });
  }
  navigate(url) {
    return this.command("POST", "/url", { url });
  }
  currentUrl() {
    return this.command("GET", "/url");
  }
  title() {
    return this.command("GET", "/title");
  }
  async findElement(css) {
    const value = await this.command("POST", "/element", { using: "css selector", value: css });
    return Object.values(value)[0];
  }
  click(elementId) {
    return this.command("POST", `/element/${elementId}/click`, {});
  }
  // PNG bytes of the current page.
  async screenshot() {
    return Buffer.from(await this.command("GET", "/screenshot"), "base64");
  }
  async deleteSession() {
    try {
      await this.command("DELETE", "");
    } catch {
      // The program may already be gone.
    }
  }
}
