import { vi, type Mock } from "vitest";
import type { AccountClient } from "../accountClient";
import type { AccountStatus, LinkCode, PollOutcome } from "../accountTypes";

export type MockAccountClient = { [K in keyof AccountClient]: Mock<AccountClient[K]> };

export const ANNA: AccountStatus = { userId: "u1", email: "anna@example.com" };

export function linkCode(overrides: Partial<LinkCode> = {}): LinkCode {
  return {
    userCode: "BCDF-GHJK",
    verificationUri: "https://link.example/link",
    verificationUriComplete: "https://link.example/link?code=BCDF-GHJK",
    opened: true,
    expiresIn: 900,
    interval: 5,
    ...overrides,
  };
}

/** A poll's answer in a script: an outcome, or a value the poll rejects with. */
export type PollAnswer = PollOutcome | { throws: unknown };

/**
 * An account client of mocks: signed out, a start answers `linkCode()`, and the polls answer from
 * `polls`, one entry per poll (the last one repeats).
 */
export function fakeAccountClient(polls: PollAnswer[] = [{ state: "pending" }], overrides: Partial<MockAccountClient> = {}): MockAccountClient {
  let next = 0;
  return {
    status: vi.fn(async (): Promise<AccountStatus | null> => null),
    connectStart: vi.fn(async () => linkCode()),
    connectPoll: vi.fn(async () => {
      const answer = polls[Math.min(next++, polls.length - 1)];
      if ("throws" in answer) throw answer.throws;
      return answer;
    }),
    connectCancel: vi.fn(async (): Promise<AccountStatus | null> => null),
    openLink: vi.fn(async () => undefined),
    signOut: vi.fn(async () => undefined),
    ...overrides,
  };
}
