/**
 * The "cast" side list. Needs from the workspace: `applyCharacterProfiles(breakdown, profiles)` as the
 * breakdown (so the writer's names and profiles show), and `onCharacterSelect` that highlights the
 * character and switches to Cast mode. Shown while the "cast" side list is open and a breakdown exists.
 */
import { memo } from "react";
import type { ScriptBreakdown } from "../../screenplay";
import { shareWidth } from "./plural";
import "./panels.css";

export interface CharacterListProps {
  breakdown: ScriptBreakdown;
  onCharacterSelect: (name: string) => void;
}

export const NO_CHARACTERS_TEXT =
  "No speaking characters yet. Put a character name in UPPERCASE on its own line, with their dialogue underneath.";

export const CharacterList = memo(function CharacterList({ breakdown, onCharacterSelect }: CharacterListProps) {
  const { characters } = breakdown;
  const total = characters.reduce((sum, character) => sum + character.lines, 0);
  return (
    <nav className="writer-side-list writer-character-list" aria-label="Characters">
      {characters.length === 0 ? (
        <p className="writer-side-list__empty">{NO_CHARACTERS_TEXT}</p>
      ) : (
        <ul>
          {characters.map((character) => {
            const name = character.canonicalName || character.name;
            return (
              <li key={character.name}>
                <button
                  type="button"
                  className="writer-side-list__row"
                  aria-label={`Open ${name} on the cast sheet`}
                  onClick={() => onCharacterSelect(character.name)}
                >
                  <span className="writer-side-list__line">
                    <span className="writer-side-list__name">{name}</span>
                    <span className="writer-side-list__count">{character.lines}</span>
                  </span>
                  <span className="writer-side-list__bar" aria-hidden="true">
                    <span style={{ width: `${shareWidth(character.lines, total)}%` }} />
                  </span>
                  {character.intro && <span className="writer-side-list__intro">{character.intro}</span>}
                  {((character.gender && character.gender !== "unknown") || character.age) && (
                    <span className="writer-side-list__tags">
                      {character.gender && character.gender !== "unknown" && <span className="writer-tag writer-tag--word">{character.gender}</span>}
                      {character.age && <span className="writer-tag">{character.age}</span>}
                    </span>
                  )}
                </button>
              </li>
            );
          })}
        </ul>
      )}
    </nav>
  );
});
