import { cleanup, fireEvent, render, screen, within } from "@testing-library/react";
import { afterEach, expect, test, vi } from "vitest";
import { groupScenesByLocation, parseScreenplay, type CharacterProfile, type ScriptBreakdown } from "../../screenplay";
import { CastSheet, type CastSheetProps } from "./CastSheet";
import { CharacterProfileForm } from "./CharacterProfileForm";
import { LocationsSheet } from "./LocationsSheet";

afterEach(cleanup);

const profile = (fields: Partial<CharacterProfile>): CharacterProfile => ({
  cue_name: "MARY", canonical_name: "Mary", gender: null, age_range: null, description: null, background: null, ...fields,
});

test("a newly stored profile replaces the fields the writer left alone, not the edited ones", () => {
  const form = (stored: CharacterProfile) => (
    <CharacterProfileForm cueName="MARY" profile={stored} isSaving={false} onCancel={() => {}} onSave={() => {}} />
  );
  const { rerender } = render(form(profile({ age_range: "30s" })));
  fireEvent.change(screen.getByLabelText("Canonical name"), { target: { value: "Mary J." } });
  rerender(form(profile({ canonical_name: "Mary Jones", age_range: "40s" })));
  expect((screen.getByLabelText("Canonical name") as HTMLInputElement).value).toBe("Mary J.");
  expect((screen.getByLabelText("Age range") as HTMLInputElement).value).toBe("40s");
});

const BREAKDOWN: ScriptBreakdown = {
  title: "",
  characters: [{ name: "MARY", lines: 2, kind: "person" }],
  stats: { sceneCount: 1, pageCount: 1, totalLines: 1, totalWords: 1 },
};

test("with a saving state from the caller, the form closes once saving ends without an error", () => {
  const onProfileSave = vi.fn();
  const sheet = (props: Partial<CastSheetProps>) => (
    <CastSheet breakdown={BREAKDOWN} isActive profiles={[]} onProfileSave={onProfileSave} savingCueName={null} {...props} />
  );
  const { rerender } = render(sheet({}));
  const submit = () => {
    fireEvent.click(screen.getByRole("button", { name: "Edit MARY profile" }));
    fireEvent.click(screen.getByRole("button", { name: "Save profile" }));
  };
  submit();
  expect(onProfileSave).toHaveBeenCalledTimes(1);
  rerender(sheet({ savingCueName: "MARY" }));
  expect((screen.getByRole("button", { name: "Saving…" }) as HTMLButtonElement).disabled).toBe(true);
  rerender(sheet({ savingCueName: null, profileSaveError: "Could not save" }));
  expect(screen.getByRole("alert").textContent).toBe("Could not save");
  // Still open; the writer saves again, and this time it goes through.
  fireEvent.click(screen.getByRole("button", { name: "Save profile" }));
  rerender(sheet({ savingCueName: "MARY", profileSaveError: null }));
  rerender(sheet({ savingCueName: null }));
  expect(screen.queryByRole("form")).toBeNull();
});

test("a load error is shown and stops editing; without production notes the form offers sign-in and disables them", () => {
  const breakdown = groupScenesByLocation(parseScreenplay("INT. KITCHEN - NIGHT\n\nA.\n").scenes);
  render(<LocationsSheet breakdown={breakdown} onSceneSelect={() => {}} onDetailsSave={() => {}} detailsLoadError="Details could not be loaded" />);
  expect(screen.getByRole("alert").textContent).toBe("Details could not be loaded");
  expect(screen.queryByRole("button", { name: "Edit KITCHEN details" })).toBeNull();
  cleanup();
  render(<LocationsSheet breakdown={breakdown} onSceneSelect={() => {}} onDetailsSave={() => {}} signUpHref="https://example.test/signup" />);
  fireEvent.click(screen.getByRole("button", { name: "Edit KITCHEN details" }));
  const form = screen.getByRole("form", { name: "KITCHEN details" });
  expect(within(form).getByRole("link", { name: "Sign in" }).getAttribute("href")).toBe("https://example.test/signup");
  expect([(within(form).getByLabelText("Address") as HTMLInputElement).disabled, (within(form).getByLabelText("Scouting notes") as HTMLTextAreaElement).disabled]).toEqual([true, true]);
});
