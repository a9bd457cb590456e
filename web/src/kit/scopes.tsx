import { createContext, useContext, type ReactNode } from "react";

export type Tone = "light" | "dark";
export type ScopeSize = "md" | "sm";

interface ToneValue {
  tone: Tone;
  size: ScopeSize;
}

const ToneContext = createContext<ToneValue>({ tone: "light", size: "md" });
const CompactContext = createContext(false);

/** Passes tone and size down; an unset one is inherited from the enclosing scope. */
export function ToneScope({ tone, size, children }: { tone?: Tone; size?: ScopeSize; children: ReactNode }) {
  const outer = useContext(ToneContext);
  return (
    <ToneContext.Provider value={{ tone: tone ?? outer.tone, size: size ?? outer.size }}>{children}</ToneContext.Provider>
  );
}

export function CompactScope({ compact, children }: { compact: boolean; children: ReactNode }) {
  return <CompactContext.Provider value={compact}>{children}</CompactContext.Provider>;
}

export const useTone = () => useContext(ToneContext);
export const useCompact = () => useContext(CompactContext);
