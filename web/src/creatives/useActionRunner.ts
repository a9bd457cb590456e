import { useState } from "react";
import { failureMessage } from "../errors/failure";
import type { RunAction } from "./actionContext";

/** The creatives view's actions: one at a time, failures shown as the error line, a success as the notice. */
export function useActionRunner() {
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const [notice, setNotice] = useState<string | null>(null);

  /** Every button's action: one at a time, failures shown as the error line. */
  const run: RunAction = async (action) => {
    setBusy(true);
    setError(null);
    setNotice(null);
    try {
      await action();
    } catch (failure) {
      setError(failureMessage(failure));
    } finally {
      setBusy(false);
    }
  };

  return { busy, error, setError, notice, setNotice, run };
}
