/** The small line icons of the side lists. */

const common = {
  width: 14,
  height: 14,
  viewBox: "0 0 16 16",
  fill: "none",
  stroke: "currentColor",
  strokeWidth: 1.5,
  strokeLinecap: "round" as const,
  strokeLinejoin: "round" as const,
  "aria-hidden": true,
  focusable: false,
};

export function CopyIcon() {
  return (
    <svg {...common} data-icon="copy">
      <rect x="5.5" y="5.5" width="8" height="8" rx="1.5" />
      <path d="M10.5 3.5v-.5a1 1 0 0 0-1-1h-6a1 1 0 0 0-1 1v6a1 1 0 0 0 1 1h.5" />
    </svg>
  );
}

export function CheckIcon() {
  return (
    <svg {...common} data-icon="check">
      <path d="M3 8.5l3.2 3L13 4.5" />
    </svg>
  );
}

export function WarningIcon() {
  return (
    <svg {...common} data-icon="warning">
      <path d="M8 2.5l6 11H2z" />
      <path d="M8 6.5v3.2M8 11.8v.1" />
    </svg>
  );
}
