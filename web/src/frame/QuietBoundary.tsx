import { Component, type ReactNode } from "react";

/**
 * For parts without visible output of their own (the projects sync, the minimum-version check,
 * the how-did-you-find prompt): a failed backend query is logged and the part steps aside
 * instead of taking the window or the view with it.
 */
export class QuietBoundary extends Component<{ name: string; children?: ReactNode }, { failed: boolean }> {
  state = { failed: false };

  static getDerivedStateFromError(): { failed: boolean } {
    return { failed: true };
  }

  componentDidCatch(error: unknown): void {
    console.error(`${this.props.name} failed`, error);
  }

  render() {
    return this.state.failed ? null : this.props.children;
  }
}
