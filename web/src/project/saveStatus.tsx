import { createContext, useCallback, useContext, useMemo, useRef, useState, type ReactNode } from "react";
import { failureMessage } from "../errors/failure";
import { useUnsavedWork } from "../shared/ui/unsavedWork";
import { SaveStateIndicator } from "../kit/status";

export type SaveStatusState = "saved" | "saving" | "error";

export interface SaveStatus {
  state: SaveStatusState;
  message: string | null;
  /** Runs a save under the tracker; its failure is passed on after the state turns to "error". */
  track<T>(save: () => Promise<T>): Promise<T>;
}

const SaveStatusContext = createContext<SaveStatus | null>(null);

/** Counts the running saves of the views inside it; unsaved work is reported while any runs. */
export function SaveStatusProvider({ children }: { children: ReactNode }) {
  const [state, setState] = useState<SaveStatusState>("saved");
  const [message, setMessage] = useState<string | null>(null);
  const running = useRef(0);
  useUnsavedWork(() => running.current > 0);

  const track = useCallback(async <T,>(save: () => Promise<T>): Promise<T> => {
    running.current += 1;
    setState("saving");
    setMessage(null);
    try {
      const result = await save();
      running.current -= 1;
      if (running.current === 0) setState("saved");
      return result;
    } catch (error) {
      running.current -= 1;
      setState("error");
      setMessage(failureMessage(error));
      throw error;
    }
  }, []);

  const value = useMemo(() => ({ state, message, track }), [state, message, track]);
  return <SaveStatusContext.Provider value={value}>{children}</SaveStatusContext.Provider>;
}

export function useSaveStatus(): SaveStatus {
  const status = useContext(SaveStatusContext);
  if (!status) throw new Error("useSaveStatus needs a SaveStatusProvider");
  return status;
}

/** The kit's save-state indicator for the tracker's state. */
export function SaveStatusIndicator() {
  const { state, message } = useSaveStatus();
  return <SaveStateIndicator state={state} message={state === "error" ? (message ?? undefined) : undefined} />;
}
