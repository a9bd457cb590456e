// What the Google Play editor is busy with (one thing at a time, a save among them) and the last
// outcome it shows.
export type Activity = "save" | "ai" | "binding" | "pull" | "graphic" | null;
export type Message = { tone: "success" | "error"; text: string } | null;
