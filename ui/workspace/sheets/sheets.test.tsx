import { act, cleanup, fireEvent, render, renderHook, screen, within } from "@testing-library/react";
import { afterEach, describe, expect, test, vi } from "vitest";
import { countWords, groupScenesByLocation, parseScreenplay, type LocationEntry, type ScriptBreakdown } from "../../screenplay";
import { CastSheet, castSummary } from "./CastSheet";
import { descriptionWordsText } from "./CharacterProfileForm";
import { LocationsSheet } from "./LocationsSheet";
import { detailsFromFields, profileFromFields, sortLocations, withProfile } from "./sheetRecords";
import { SIGN_UP_URL, useCastAndLocationRecords } from "./useCastAndLocationRecords";

afterEach(cleanup);

const cast = (characters: ScriptBreakdown["characters"], sceneCount = 5, pageCount = 2): ScriptBreakdown => ({
  title: "",
  characters,
  stats: { sceneCount, pageCount, totalLines: 0, totalWords: 0 },
});

const MARY_JOHN = cast([
  { name: "MARY", lines: 3, kind: "person", intro: "late 30s, restless", gender: "female", age: "30s" },
  { name: "JOHN", lines: 1, kind: "person" },
  { name: "ALL", lines: 1, kind: "group", members: [] },
]);

describe("cast sheet", () => {
  test.each<[string, ScriptBreakdown, string]>([
    ["plural", MARY_JOHN, "3 characters · 5 cues · 5 scenes · 2 pages"],
    ["singular", cast([{ name: "MARY", lines: 1, kind: "person" }], 1, 1), "1 character · 1 cue · 1 scene · 1 page"],
  ])("summary, %s", (_, breakdown, text) => {
    expect(castSummary(breakdown)).toBe(text);
  });

  test("cards show rank, share, description or its fallbacks, tags and the highlight", () => {
    render(<CastSheet breakdown={MARY_JOHN} isActive highlightedCharacter="JOHN" profiles={[]} onProfileSave={() => {}} />);
    const mary = screen.getByRole("listitem", { name: "MARY" });
    expect(mary.id).toBe("cast-MARY");
    expect(mary.textContent).toBe("1MARYEdit profile3 (60%)“late 30s, restless”female30s");
    expect(screen.getByRole("listitem", { name: "JOHN" }).className).toContain("is-highlighted");
    expect(screen.getByRole("listitem", { name: "JOHN" }).textContent).toContain("No description found in the action lines.");
    expect(screen.getByRole("listitem", { name: "ALL" }).textContent).toBe("3GroupALLEdit profile1 (20%)Spoken together. This cue does not say who by.");
  });

  test("the empty cast says how to make a character", () => {
    render(<CastSheet breakdown={cast([])} isActive profiles={[]} />);
    expect(screen.getByRole("heading", { name: "No speaking characters yet" })).not.toBeNull();
  });

  test("the profile form: limits, the blank name, the word goal, and a save that shows at once", () => {
    const { result } = renderHook(() => useCastAndLocationRecords());
    const view = () => (
      <CastSheet
        breakdown={MARY_JOHN}
        isActive
        profiles={result.current.characterProfiles.profiles}
        onProfileSave={result.current.characterProfiles.onSave}
      />
    );
    const { rerender } = render(view());
    fireEvent.click(screen.getByRole("button", { name: "Edit MARY profile" }));
    const form = screen.getByRole("form", { name: "MARY profile" });
    const field = (label: string) => within(form).getByLabelText(label) as HTMLInputElement;
    expect(["Canonical name", "Age range", "Description", "Background / backstory"].map((l) => field(l).maxLength)).toEqual([100, 50, 2000, 10000]);
    expect(field("Canonical name").value).toBe("MARY");
    expect(within(form).getByText("Script cue: MARY")).not.toBeNull();
    const save = within(form).getByRole("button", { name: "Save profile" }) as HTMLButtonElement;
    fireEvent.change(field("Canonical name"), { target: { value: "   " } });
    expect(save.disabled).toBe(true);
    fireEvent.change(field("Canonical name"), { target: { value: " Mary Jones " } });
    fireEvent.change(field("Description"), { target: { value: "A ".repeat(20) } });
    expect(within(form).getByTestId("description-words").textContent).toBe("20/20 words — enough to draw from");
    fireEvent.change(field("Gender"), { target: { value: "nonbinary" } });
    act(() => fireEvent.click(save));
    expect(result.current.characterProfiles.profiles).toEqual([
      { cue_name: "MARY", canonical_name: "Mary Jones", gender: "nonbinary", age_range: null, description: "A ".repeat(20).trim(), background: null },
    ]);
    rerender(view());
    expect(screen.queryByRole("form")).toBeNull();
    expect(screen.getByRole("listitem", { name: "Mary Jones" })).not.toBeNull();
  });

  test.each<[number, string]>([
    [0, "0/20 words"],
    [19, "19/20 words"],
    [21, "21/20 words — enough to draw from"],
  ])("%d description words read %j", (words, text) => expect(descriptionWordsText(words)).toBe(text));

  test("a description '12 a.m. — then' counts 3 words", () => expect(countWords("12 a.m. — then")).toBe(3));

  test("a profile saved for 'mary' replaces the one for 'MARY ': one remains, cue MARY", () => {
    const first = profileFromFields("MARY ", { canonicalName: "Mary", gender: "", ageRange: "", description: "", background: "" })!;
    const second = profileFromFields("mary", { canonicalName: "M", gender: "x", ageRange: " 40s ", description: "", background: "" })!;
    expect(withProfile(withProfile([], first), second)).toEqual([
      { cue_name: "MARY", canonical_name: "M", gender: null, age_range: "40s", description: null, background: null },
    ]);
  });
});

describe("locations sheet", () => {
  const SCRIPT = "INT. KITCHEN - NIGHT\n\nA.\n\nEXT. STREET - DAY\n\nB.\n\nEXT. STREET - NIGHT\n\nC.\n\nINT. KITCHEN - DAY\n\nD.\n\n.MONTAGE\n\nE.\n";
  const breakdown = groupScenesByLocation(parseScreenplay(SCRIPT).scenes);

  test("'Most scenes' sorts by count and keeps script order on ties", () => {
    const entry = (key: string, scenes: number) => ({ key, scenes: Array(scenes).fill(null) }) as unknown as LocationEntry;
    const list = [entry("A", 1), entry("B", 3), entry("C", 3), entry("D", 2)];
    expect(sortLocations(list, "scenes").map((l) => l.key)).toEqual(["B", "C", "D", "A"]);
    expect(sortLocations(list, "appearance").map((l) => l.key)).toEqual(["A", "B", "C", "D"]);
  });

  test("header, sort switch, cards with scene links and other headings", () => {
    const onSceneSelect = vi.fn();
    render(<LocationsSheet breakdown={breakdown} onSceneSelect={onSceneSelect} highlightedLocation="STREET" />);
    expect(screen.getByTestId("locations-summary").textContent).toBe("2 locations · 5 scenes");
    const sort = screen.getByRole("group", { name: "Sort locations" });
    expect(within(sort).getByRole("button", { name: "Script order" }).getAttribute("aria-pressed")).toBe("true");
    const street = screen.getByRole("listitem", { name: "STREET" });
    expect([street.id, street.className.includes("is-highlighted")]).toEqual(["location-STREET", true]);
    expect(street.textContent).toBe("STREET2 scenesEXTDAYNIGHT2 EXT. STREET - DAY3 EXT. STREET - NIGHT");
    expect(screen.queryByRole("button", { name: /^Edit/ })).toBeNull();
    const other = screen.getByRole("region", { name: "Other headings" });
    fireEvent.click(within(other).getByRole("button", { name: "Go to scene 5: MONTAGE" }));
    expect(onSceneSelect).toHaveBeenCalledWith(5);
  });

  test("without places but with other headings: the other headings, not the empty state", () => {
    render(<LocationsSheet breakdown={groupScenesByLocation(parseScreenplay(".MONTAGE\n\nA.\n").scenes)} onSceneSelect={() => {}} />);
    expect(screen.queryByRole("heading", { name: "No locations yet" })).toBeNull();
    expect(screen.getByRole("region", { name: "Other headings" })).not.toBeNull();
    cleanup();
    render(<LocationsSheet breakdown={groupScenesByLocation([])} onSceneSelect={() => {}} />);
    expect(screen.getByRole("heading", { name: "No locations yet" })).not.toBeNull();
  });

  test.each<[string, [string, string, string, string], boolean, object]>([
    ["a name equal to the headings' is stored as null", ["KITCHEN", " Big ", "", ""], true, { display_name: null, description: "Big", address: null, scouting_notes: null }],
    ["every field blank stores four nulls", ["  ", " ", "", "\n"], true, { display_name: null, description: null, address: null, scouting_notes: null }],
    ["production notes kept when allowed", ["Mary's", "", " 1 Main St ", "Loud"], true, { display_name: "Mary's", description: null, address: "1 Main St", scouting_notes: "Loud" }],
    ["production notes dropped when not allowed", ["Mary's", "", "1 Main St", "Loud"], false, { display_name: "Mary's", description: null, address: null, scouting_notes: null }],
  ])("details: %s", (_, [name, description, address, scoutingNotes], allowed, expected) => {
    expect(detailsFromFields("KITCHEN", "KITCHEN", { name, description, address, scoutingNotes }, allowed)).toEqual({ location_key: "KITCHEN", ...expected });
  });

  test("the details form: limits, a save that closes at once, the stored name and the 'In the script' line", () => {
    const { result } = renderHook(() => useCastAndLocationRecords());
    expect([result.current.locationDetails.canEditProductionNotes, result.current.locationDetails.signUpHref]).toEqual([true, SIGN_UP_URL]);
    const view = () => (
      <LocationsSheet
        breakdown={breakdown}
        onSceneSelect={() => {}}
        details={result.current.locationDetails.details}
        onDetailsSave={result.current.locationDetails.onSave}
        canEditProductionNotes
      />
    );
    const { rerender } = render(view());
    fireEvent.click(screen.getByRole("button", { name: "Edit KITCHEN details" }));
    const form = screen.getByRole("form", { name: "KITCHEN details" });
    const field = (label: string) => within(form).getByLabelText(label) as HTMLInputElement;
    expect(["Name", "Description", "Address", "Scouting notes"].map((l) => field(l).maxLength)).toEqual([200, 2000, 500, 5000]);
    expect(within(form).getByText("Private to you. Never shown on a published screenplay.")).not.toBeNull();
    fireEvent.change(field("Name"), { target: { value: "Mary's kitchen" } });
    fireEvent.change(field("Scouting notes"), { target: { value: "No parking\nLoud fridge" } });
    act(() => fireEvent.click(within(form).getByRole("button", { name: "Save details" })));
    rerender(view());
    expect(screen.queryByRole("form")).toBeNull();
    const card = screen.getByRole("listitem", { name: "Mary's kitchen" });
    expect(within(card).getByText("In the script: KITCHEN")).not.toBeNull();
    expect(within(card).getByText(/No parking/).textContent).toBe("Scouting No parking\nLoud fridge");
  });
});
