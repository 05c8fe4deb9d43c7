import { describe, expect, it, vi } from "vitest";
import type { Recovery } from "../desktop/fileTypes";
import { createDesktopFileCommands } from "./fileCommands";
import { RecoveryCopyWriter } from "./recoveryCopyWriter";
import { createFakeNative } from "./testing/fakeNative";

const PATH = "/s/a.fountain";

describe("recovery copies sent as changes", () => {
  it("each copy holds the page's text, whether its change went, failed, or its base was gone", async () => {
    const native = createFakeNative();
    native.putFile(PATH, "FADE IN:\n");
    const invoke = vi.spyOn(native.bridge, "invoke");
    const invokeRaw = vi.spyOn(native.bridge, "invokeRaw");
    const commands = createDesktopFileCommands(native.bridge);
    let text = "";
    const failed = vi.fn();
    const writer = new RecoveryCopyWriter({
      commands,
      untitledId: "w1",
      take: (): Recovery => ({ contents: text, path: PATH, name: "a.fountain", baseModifiedMs: 1, savedAtMs: 2 }),
      written: () => undefined,
      failed,
    });
    const opened = await commands.openRecent(PATH);
    writer.noteBase(PATH, opened.contents, opened.recoveryBase);
    const sent = () => invoke.mock.calls.filter(([command]) => command === "write_recovery_changes").length;

    // [what the page does, the text, a change sent (else the whole text), the copy on disk after it]
    const steps: [string, string, boolean, string][] = [
      ["first copy after the open", "FADE IN:\n\uD83C\uDFAC INT. HOUSE\n", true, "FADE IN:\n\uD83C\uDFAC INT. HOUSE\n"],
      ["a write that fails", "FADE IN:\n\uD83C\uDFAC INT. HOUSE - DAY\n", true, "FADE IN:\n\uD83C\uDFAC INT. HOUSE\n"],
      ["the next copy after it", "\uD83C\uDFAC INT. HOUSE - NIGHT\n", true, "\uD83C\uDFAC INT. HOUSE - NIGHT\n"],
      ["a base the native side no longer has", "\uD83C\uDFAC INT. HOUSE - NIGHT\nJO\n", false, "\uD83C\uDFAC INT. HOUSE - NIGHT\nJO\n"],
      ["the copy after the whole text", "\uD83C\uDFAD INT. HOUSE - NIGHT\nJO\n", true, "\uD83C\uDFAD INT. HOUSE - NIGHT\nJO\n"],
    ];
    for (const [step, next, asChange, onDisk] of steps) {
      text = next;
      if (step === "a write that fails") invoke.mockRejectedValueOnce("No space left on device (os error 28)");
      if (step === "a base the native side no longer has") writer.noteBase(PATH, "\uD83C\uDFAC INT. HOUSE - NIGHT\n", 999);
      const [changes, whole] = [sent(), invokeRaw.mock.calls.length];
      await writer.write();
      expect([sent() - changes, invokeRaw.mock.calls.length - whole], step).toEqual(asChange ? [1, 0] : [1, 1]);
      expect(native.copies.get(`script-${PATH}`)?.contents, step).toBe(onDisk);
    }
    expect(failed).toHaveBeenCalledTimes(1);
  });
});
