// "Add video": pick one of the project's recordings for a new video layer.
import { Dialog } from "../../../kit";
import { recordingLabel, type ProjectRecording } from "./projectRecordings";

export function AddVideoDialog({ recordings, error, onPick, onClose }: { recordings: ProjectRecording[] | undefined; error: string | null; onPick: (r: ProjectRecording) => void; onClose: () => void }) {
  return (
    <Dialog title="Add video" onClose={onClose}>
      {error && <p role="alert">{error}</p>}
      {recordings === undefined ? (
        <p>Loading…</p>
      ) : recordings.length === 0 ? (
        <p>No videos in the library yet.</p>
      ) : (
        <ul style={{ listStyle: "none", padding: 0, margin: 0, display: "grid", gap: 4 }}>
          {recordings.map((r) => (
            <li key={r._id}>
              <button type="button" onClick={() => onPick(r)} style={{ display: "flex", gap: 8, width: "100%", justifyContent: "space-between" }}>
                <span>{recordingLabel(r)}</span>
                {r.duration !== undefined && <span>{`${Math.round(r.duration)} s`}</span>}
              </button>
            </li>
          ))}
        </ul>
      )}
    </Dialog>
  );
}
