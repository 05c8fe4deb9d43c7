/** The panel's small button icons. */
const Icon = ({ children }: { children: React.ReactNode }) => (
  <svg width="14" height="14" viewBox="0 0 16 16" fill="none" stroke="currentColor" strokeWidth="1.6" strokeLinecap="round" strokeLinejoin="round" aria-hidden="true">
    {children}
  </svg>
);

export const PlayIcon = () => (
  <Icon>
    <path d="M5 3.5 L12.5 8 L5 12.5 Z" fill="currentColor" />
  </Icon>
);

export const PauseIcon = () => (
  <Icon>
    <line x1="5.5" y1="3.5" x2="5.5" y2="12.5" />
    <line x1="10.5" y1="3.5" x2="10.5" y2="12.5" />
  </Icon>
);

export const RedoIcon = () => (
  <Icon>
    <path d="M12.5 7.5 A4.8 4.8 0 1 1 10.6 3.8" />
    <path d="M10.2 1.8 L11 4.2 L8.6 5" />
  </Icon>
);

export const ExchangeIcon = () => (
  <Icon>
    <path d="M3 5.5 H12.5 L10 3" />
    <path d="M13 10.5 H3.5 L6 13" />
  </Icon>
);
