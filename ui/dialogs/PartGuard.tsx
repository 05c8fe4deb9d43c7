import { Component, createContext, type ContextType, type ErrorInfo, type ReactNode } from "react";

/**
 * What the page does when one of its parts fails to draw: the page root keeps the writer's text safe
 * (a recovery copy of unsaved changes). Outside a provider nothing more happens than the part's notice.
 */
export const PartFailureContext = createContext<(part: string) => void>(() => undefined);

/** The notice shown in place of a part that failed to draw. */
export function partFailedText(part: string): string {
  return `${part} could not be shown because of an error. Your script is safe in the editor.`;
}

export interface PartGuardProps {
  /** The part as the writer would name it, starting with a capital: "The scene list". */
  part: string;
  /** A dialog's close: the notice then offers "Close" beside "Try again". */
  onClose?: () => void;
  children?: ReactNode;
}

interface PartGuardState {
  failed: boolean;
}

function firstLines(text: string | null | undefined, count = 4): string {
  return (text ?? "").trim().split("\n").slice(0, count).map((line) => line.trim()).join(" | ");
}

/**
 * Keeps a render error in one part of the page inside that part: the part is replaced by a notice with
 * a way back ("Try again" draws it afresh), the error goes to the log, and the rest of the page (the
 * editor with the writer's text above all) stays as it was.
 */
export class PartGuard extends Component<PartGuardProps, PartGuardState> {
  static contextType = PartFailureContext;
  declare context: ContextType<typeof PartFailureContext>;
  state: PartGuardState = { failed: false };

  static getDerivedStateFromError(): PartGuardState {
    return { failed: true };
  }

  componentDidCatch(error: unknown, info: ErrorInfo): void {
    console.error(`page: ${this.props.part} failed to draw:`, error, firstLines(info.componentStack));
    try {
      this.context(this.props.part);
    } catch (failure) {
      console.error("page: could not keep the text safe after a drawing error:", failure);
    }
  }

  private readonly retry = (): void => this.setState({ failed: false });

  private readonly close = (): void => {
    this.setState({ failed: false });
    this.props.onClose?.();
  };

  render(): ReactNode {
    if (!this.state.failed) return this.props.children;
    const button = { textDecoration: "underline", background: "none", border: "none", color: "inherit", cursor: "pointer" };
    return (
      <div
        role="alert"
        className="qf-notice qf-notice--error qf-part-failed"
        data-testid="part-failed"
        style={{ display: "flex", gap: "0.75rem", padding: "0.5rem 1rem", background: "#7f1d1d", color: "#fecaca", fontSize: "0.875rem" }}
      >
        <p style={{ margin: 0, flex: 1, minWidth: 0 }}>{partFailedText(this.props.part)}</p>
        <button type="button" onClick={this.retry} style={button}>
          Try again
        </button>
        {this.props.onClose ? (
          <button type="button" onClick={this.close} style={button}>
            Close
          </button>
        ) : null}
      </div>
    );
  }
}
