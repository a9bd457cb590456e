import { Component, type ErrorInfo, type ReactNode } from "react";
import { reportCrash } from "../crash/crashReports";
import { Button } from "../kit/Button";
import { reloadWithGuard } from "../shared/ui/unsavedWork";

const MODULE_LOAD_MARKERS = ["dynamically imported module", "importing a module script failed", "failed to fetch", "loading chunk"];

/** Whether a failure came from loading a page's code rather than from rendering it. */
export function isModuleLoadFailure(error: unknown): boolean {
  const message = (error instanceof Error ? error.message : String(error ?? "")).toLowerCase();
  return MODULE_LOAD_MARKERS.some((marker) => message.includes(marker));
}

interface State {
  error: unknown;
  failed: boolean;
}

/**
 * Contains a view or section that fails to render, so the rest of the window stays usable.
 * Give it a key: a new key starts it afresh.
 */
export class SectionErrorBoundary extends Component<{ children?: ReactNode }, State> {
  state: State = { error: null, failed: false };

  static getDerivedStateFromError(error: unknown): State {
    return { error, failed: true };
  }

  componentDidCatch(error: unknown, info: ErrorInfo): void {
    console.error("Section crashed", error, info.componentStack);
    reportCrash(error, "section");
  }

  private retry = () => {
    if (isModuleLoadFailure(this.state.error)) void reloadWithGuard();
    else this.setState({ error: null, failed: false });
  };

  render() {
    if (!this.state.failed) return this.props.children;
    const offline = typeof navigator !== "undefined" && !navigator.onLine && !isModuleLoadFailure(this.state.error);
    return (
      <div className="fr-section-failure" role="alert">
        <p className="fr-section-failure-title">This section could not load</p>
        <p className="fr-section-failure-text">{offline ? "You are offline." : "Your work is saved."}</p>
        <Button variant="secondary" size="sm" onClick={this.retry}>
          Try again
        </Button>
      </div>
    );
  }
}
