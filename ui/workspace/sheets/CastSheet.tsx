/**
 * The cast sheet (Cast mode): the speaking characters ranked by how much they speak, each with the
 * writer's profile. Needs from the workspace: the breakdown, the character picked in the character list
 * as `highlightedCharacter`, `isActive` (Cast mode), `characterProfiles.profiles` and `.onSave`, and the
 * app menu model's `castNote` as `note`. It stays mounted while hidden, so an open form survives a
 * change of mode. The desktop passes no saving state: saving is immediate and the form closes at once.
 */
import { useEffect, useRef, useState } from "react";
import { applyCharacterProfiles, type CharacterEntry, type CharacterProfile, type ScriptBreakdown } from "../../screenplay";
import { counted, shareWidth } from "../panels/plural";
import { CharacterProfileForm } from "./CharacterProfileForm";
import { castAnchor, profileOf } from "./sheetRecords";
import { useSavingState } from "./useSavingState";
import "./sheets.css";

export interface CastNote {
  lead: string;
  link: { label: string; href: string };
}

export interface CastSheetProps {
  breakdown: ScriptBreakdown;
  highlightedCharacter?: string | null;
  isActive: boolean;
  profiles: CharacterProfile[];
  onProfileSave?: (profile: CharacterProfile) => void;
  savingCueName?: string | null;
  profileSaveError?: string | null;
  note?: CastNote | null;
}

/** "3 characters · 42 cues · 5 scenes · 2 pages". */
export function castSummary(breakdown: ScriptBreakdown): string {
  const cues = breakdown.characters.reduce((sum, character) => sum + character.lines, 0);
  return [
    counted(breakdown.characters.length, "character"),
    counted(cues, "cue"),
    counted(breakdown.stats.sceneCount, "scene"),
    counted(breakdown.stats.pageCount, "page"),
  ].join(" · ");
}

export function CastSheet({
  breakdown,
  highlightedCharacter = null,
  isActive,
  profiles,
  onProfileSave,
  savingCueName,
  profileSaveError = null,
  note = null,
}: CastSheetProps) {
  const [openCue, setOpenCue] = useState<string | null>(null);
  const saving = useSavingState(savingCueName, profileSaveError, () => setOpenCue(null));
  const characters = applyCharacterProfiles(breakdown, profiles).characters;
  const total = characters.reduce((sum, character) => sum + character.lines, 0);
  const sheet = useRef<HTMLDivElement>(null);

  useEffect(() => {
    if (!isActive || !highlightedCharacter) return;
    const card = sheet.current?.querySelector(`[id="${castAnchor(highlightedCharacter)}"]`);
    card?.scrollIntoView?.({ block: "center", behavior: "smooth" });
  }, [isActive, highlightedCharacter]);

  if (characters.length === 0) {
    return (
      <div className="writer-sheet writer-sheet--empty" aria-label="Cast">
        <h2>No speaking characters yet</h2>
        <p>
          Put a character name in UPPERCASE on its own line with their dialogue underneath, and they will show up here
          — ranked by how much they speak.
        </p>
      </div>
    );
  }

  const save = (profile: CharacterProfile) => {
    onProfileSave?.(profile);
    saving.submitted(profile.cue_name);
  };

  return (
    <div className="writer-sheet" ref={sheet} aria-label="Cast">
      <header className="writer-sheet__header">
        <h2>Cast</h2>
        <p data-testid="cast-summary">{castSummary(breakdown)}</p>
        {note && (
          <p>
            {note.lead}{" "}
            <a href={note.link.href} target="_blank" rel="noreferrer">
              {note.link.label}
            </a>
            .
          </p>
        )}
      </header>
      <ol className="writer-sheet__grid writer-sheet__grid--cast">
        {characters.map((character, index) => (
          <CastCard
            key={character.name}
            position={index + 1}
            character={character}
            share={total > 0 ? character.lines / total : 0}
            highlighted={character.name === highlightedCharacter}
            editable={onProfileSave !== undefined}
            formOpen={openCue === character.name}
            onEdit={() => setOpenCue(character.name)}
          >
            {openCue === character.name && (
              <CharacterProfileForm
                cueName={character.name}
                profile={profileOf(profiles, character.name)}
                isSaving={savingCueName === character.name}
                error={profileSaveError}
                onCancel={() => setOpenCue(null)}
                onSave={save}
              />
            )}
          </CastCard>
        ))}
      </ol>
    </div>
  );
}

interface CastCardProps {
  position: number;
  character: CharacterEntry;
  share: number;
  highlighted: boolean;
  editable: boolean;
  formOpen: boolean;
  onEdit: () => void;
  children: React.ReactNode;
}

function CastCard({ position, character, share, highlighted, editable, formOpen, onEdit, children }: CastCardProps) {
  const name = character.canonicalName || character.name;
  const group = character.kind === "group";
  return (
    <li
      id={castAnchor(character.name)}
      className={highlighted ? "writer-sheet-card is-highlighted" : "writer-sheet-card"}
      aria-label={name}
    >
      <div className="writer-sheet-card__top">
        <span className="writer-sheet-card__position">{position}</span>
        {group && <span className="writer-tag">Group</span>}
        <h3 className="writer-sheet-card__name">{name}</h3>
        {editable && !formOpen && (
          <button type="button" className="writer-sheet-card__edit" aria-label={`Edit ${name} profile`} onClick={onEdit}>
            Edit profile
          </button>
        )}
      </div>
      <div className="writer-sheet-card__share">
        <span className="writer-sheet-card__bar" aria-hidden="true">
          <span style={{ width: `${shareWidth(share, 1)}%` }} />
        </span>
        <span>{`${character.lines} (${Math.round(share * 100)}%)`}</span>
      </div>
      <p className="writer-sheet-card__description">
        {character.intro ? (
          <em>“{character.intro}”</em>
        ) : group ? (
          "Spoken together. This cue does not say who by."
        ) : (
          "No description found in the action lines."
        )}
      </p>
      {((character.gender && character.gender !== "unknown") || character.age) && (
        <p className="writer-sheet-card__tags">
          {character.gender && character.gender !== "unknown" && <span className="writer-tag writer-tag--word">{character.gender}</span>}
          {character.age && <span className="writer-tag">{character.age}</span>}
        </p>
      )}
      {character.background && <p className="writer-sheet-card__background">{character.background}</p>}
      {children}
    </li>
  );
}
