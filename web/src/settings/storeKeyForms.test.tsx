import { act, fireEvent, render, screen, waitFor } from "@testing-library/react";
import { afterEach, describe, expect, it, vi } from "vitest";
import { client } from "../native/client";
import { StoreKeyDialog } from "./storeKeyForms";

const serviceAccount = JSON.stringify({ client_email: "a@p.iam.gserviceaccount.com", private_key: "k" });

async function chooseKey() {
  const input = screen.getByTestId("google-play-key-file").querySelector("input[type=file]") as HTMLInputElement;
  await act(async () => {
    fireEvent.change(input, { target: { files: [new File([serviceAccount], "play.json")] } });
  });
}

afterEach(() => {
  vi.restoreAllMocks();
});

describe("StoreKeyDialog", () => {
  it("stays open with the failure after a failed save, and hands over the summary and closes after a good one", async () => {
    const save = vi
      .spyOn(client, "saveGooglePlayCredential")
      .mockRejectedValueOnce("Service account key is missing client_email or token_uri")
      .mockResolvedValueOnce({ id: "gp", kind: "google_play", label: "Google Play", configured: true });
    const onSaved = vi.fn();
    const onClose = vi.fn();
    render(<StoreKeyDialog store="google_play" onClose={onClose} onSaved={onSaved} />);
    expect(screen.getByText("Google Play key")).toBeTruthy();
    const saveButton = () => screen.getByRole("button", { name: "Save" }) as HTMLButtonElement;
    expect(saveButton().disabled).toBe(true);

    await chooseKey();
    await act(async () => fireEvent.click(saveButton()));
    expect(screen.getByText("Service account key is missing client_email or token_uri")).toBeTruthy();
    expect(onClose).not.toHaveBeenCalled();

    await chooseKey();
    await act(async () => fireEvent.click(saveButton()));
    expect(save).toHaveBeenLastCalledWith({ label: "Google Play", serviceAccountJson: serviceAccount });
    expect(onSaved).toHaveBeenCalledWith(expect.objectContaining({ id: "gp" }));
    expect(onClose).toHaveBeenCalledTimes(1);
    // The dialog closes: that the key was kept is said by the window's announcer.
    await waitFor(() => expect(document.querySelector("[data-announcer]")?.textContent).toBe("Google Play key saved in keyring."));
  });

  it("refuses a JSON file that is not a service account key", async () => {
    render(<StoreKeyDialog store="google_play" onClose={() => {}} onSaved={() => {}} />);
    const input = screen.getByTestId("google-play-key-file").querySelector("input[type=file]") as HTMLInputElement;
    await act(async () => {
      fireEvent.change(input, { target: { files: [new File(['{"type":"x"}'], "other.json")] } });
    });
    expect(screen.getByText("Choose a service account key JSON downloaded from Google Cloud.")).toBeTruthy();
  });
});
