// What the designer shows while a design is on its way: a spinner and "Loading…" with the status
// message, given over to the connection notice when it takes too long or the connection is down.
import { LoadingGate } from "../../shared/ui/connection";
import { SpinnerIcon } from "../../kit/icons";

export function LoadingState({ message }: { message: string | null }) {
  return (
    <div role="status" aria-busy="true" style={{ flex: 1, display: "grid", placeItems: "center", padding: 32 }}>
      <LoadingGate>
        <div style={{ display: "grid", justifyItems: "center", gap: 8 }}>
          <SpinnerIcon />
          <p>Loading…</p>
          {message && <p style={{ color: "#dc2626" }}>{message}</p>}
        </div>
      </LoadingGate>
    </div>
  );
}
