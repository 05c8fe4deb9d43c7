// The timer drawings and their finales, one module loaded after the page's first paint.
export { FuseBomb } from "./FuseBomb";
export { PopcornPot } from "./PopcornPot";
export { TalentSet } from "./TalentSet";
export { FuseFinale, PopcornFinale, TalentFinale } from "./sprintFinales";
