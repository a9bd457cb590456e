import type { ReactNode } from "react";

/**
 * Words a screen reader says after the visible ones, such as the row a row's "Hide" belongs to
 * ("Hide iPhone 15"). The name still starts with what the control shows, so speaking it works too.
 */
export function Spoken({ children }: { children: ReactNode }) {
  return (
    <>
      {" "}
      <span className="u-sr-only">{children}</span>
    </>
  );
}
