import { describe, expect, it } from "vitest";
import { accountErrorText, accountMenuLabel, toAccountError } from "./accountTexts";
import type { AccountError } from "./accountTypes";

describe("accountErrorText", () => {
  it.each([
    [{ kind: "throttled", message: "Too many tries.", retryAfter: 61 }, "Too many tries. You can try again in 2 minutes."],
    [{ kind: "throttled", message: "Too many tries.", retryAfter: 60 }, "Too many tries. You can try again in 1 minute."],
    [{ kind: "throttled", message: "Too many tries.", retryAfter: 0 }, "Too many tries. You can try again in 1 minute."],
    [{ kind: "throttled", message: "Too many tries.", retryAfter: null }, "Too many tries. You can try again in 1 minute."],
    [{ kind: "server", message: "It broke.", reference: "abcdefgh1234" }, "It broke. (Reference abcdefgh)"],
    [{ kind: "server", message: "It broke.", reference: "" }, "It broke."],
    [{ kind: "server", message: "It broke.", reference: null }, "It broke."],
    [{ kind: "offline", message: "Could not reach QuillFrame: timeout" }, "Can't reach QuillFrame. Check your connection."],
    [{ kind: "keychain", message: "locked" }, "This computer's keychain would not store the connection: locked"],
    [{ kind: "browser", message: "Couldn't open your browser." }, "Couldn't open your browser."],
    [{ kind: "cancelled", message: "Connecting was cancelled." }, "Connecting was cancelled."],
  ] as [AccountError, string][])("%o", (error, text) => {
    expect(accountErrorText(error)).toBe(text);
  });
});

describe("toAccountError", () => {
  it.each([
    [{ kind: "offline", message: "x", retryAfter: 3 }, { kind: "offline", message: "x", retryAfter: 3 }],
    [new Error("boom"), { kind: "server", message: "boom", reference: null }],
    ["The app did not answer account_status.", { kind: "server", message: "The app did not answer account_status.", reference: null }],
    [{ message: "no kind" }, { kind: "server", message: "[object Object]", reference: null }],
  ])("%o", (thrown, error) => {
    expect(toAccountError(thrown)).toEqual(error);
  });
});

describe("accountMenuLabel", () => {
  it.each([
    [null, true, "QuillFrame account…"],
    [null, false, "Connect to QuillFrame…"],
    [{ userId: "u", email: "anna@example.com" }, true, "Connected as anna@example.com…"],
    [{ userId: "u", email: null }, false, "Connected to QuillFrame…"],
  ] as const)("%o, unknown %s", (status, unknown, label) => {
    expect(accountMenuLabel(status, unknown)).toBe(label);
  });
});

