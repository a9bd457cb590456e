import { Component, type ErrorInfo, type ReactNode } from "react";
import { Button } from "../kit/Button";
import { HelpHint } from "../kit/inputs";
import { openExternal } from "../errors/openExternal";
import { reloadWithGuard } from "../shared/ui/unsavedWork";
import { reportCrash, SUPPORT_EMAIL } from "./crashReports";
import "./crashScreen.css";

export const CRASH_TITLE = "Something went wrong";
export const CRASH_HINT = "Your work is saved as you go. Reloading picks up from the last save.";

/** Shown in place of the whole interface once it has failed; stays until the page reloads. */
export function CrashScreen() {
  return (
    <div className="cr-screen" role="alert">
      <div className="tv-card cr-card">
        <h1 className="cr-title">
          {CRASH_TITLE}
          <HelpHint text={CRASH_HINT} />
        </h1>
        <div className="cr-actions">
          <Button size="sm" onClick={() => void reloadWithGuard()}>
            Reload
          </Button>
          <Button size="sm" variant="secondary" onClick={() => void openExternal(`mailto:${SUPPORT_EMAIL}`)}>
            Contact support
          </Button>
        </div>
      </div>
    </div>
  );
}

/** The outermost boundary: a rendering failure no inner boundary caught replaces everything with the crash screen. */
export class CrashScreenBoundary extends Component<{ children?: ReactNode }, { failed: boolean }> {
  state = { failed: false };

  static getDerivedStateFromError(): { failed: boolean } {
    return { failed: true };
  }

  componentDidCatch(error: unknown, _info: ErrorInfo): void {
    console.error("Talvoy crashed", error);
    reportCrash(error, "app");
  }

  render() {
    return this.state.failed ? <CrashScreen /> : this.props.children;
  }
}
