import { fireEvent, render, screen } from "@testing-library/react";
import { describe, expect, it, vi } from "vitest";
import { createFakeBackend } from "../backend/fakeBackend";
import { BackendContext } from "../backend/hooks";
import { FeedbackDialog } from "./FeedbackDialog";
import { TranslateDialog } from "../shared/ui/TranslateDialog";

describe("TranslateDialog", () => {
  it("selects none and all again, and translates the chosen codes in the offered order", async () => {
    const translate = vi.fn(async () => {});
    const onClose = vi.fn();
    render(
      <TranslateDialog
        title="Translate listing"
        sourceLanguageName="English"
        languages={[{ code: "de", name: "German" }, { code: "fr", name: "French" }]}
        translate={translate}
        onClose={onClose}
      />,
    );
    const go = screen.getByRole("button", { name: "Translate" }) as HTMLButtonElement;
    fireEvent.click(screen.getByRole("button", { name: "Select none" }));
    expect(go.disabled).toBe(true);
    fireEvent.click(screen.getByRole("button", { name: "Select all" }));
    fireEvent.click(screen.getByRole("checkbox", { name: "German" }));
    fireEvent.click(screen.getByRole("checkbox", { name: "German" }));
    fireEvent.click(go);
    await vi.waitFor(() => expect(onClose).toHaveBeenCalled());
    expect(translate).toHaveBeenCalledWith(["de", "fr"]);
  });

  it("keeps the dialog and the selection when translating fails", async () => {
    const onClose = vi.fn();
    render(
      <TranslateDialog title="Translate texts" sourceLanguageName="English" languages={[{ code: "de", name: "German" }]} translate={() => Promise.reject(new Error("quota"))} onClose={onClose} />,
    );
    fireEvent.click(screen.getByRole("button", { name: "Translate" }));
    expect(await screen.findByRole("alert")).toBeTruthy();
    expect(onClose).not.toHaveBeenCalled();
    expect((screen.getByRole("checkbox", { name: "German" }) as HTMLInputElement).checked).toBe(true);
  });
});

describe("FeedbackDialog", () => {
  it("sends only from three characters, with the version and the browser's description, then thanks", async () => {
    const backend = createFakeBackend({ mutations: { "feedback:submit": () => null } });
    render(
      <BackendContext.Provider value={backend}>
        <FeedbackDialog onClose={() => {}} />
      </BackendContext.Provider>,
    );
    const text = screen.getByRole("textbox", { name: "Message" }) as HTMLTextAreaElement;
    expect(text.maxLength).toBe(2000);
    expect(text.placeholder).toBe("What happened, and what did you expect instead?");
    const send = screen.getByRole("button", { name: "Send" }) as HTMLButtonElement;
    fireEvent.change(text, { target: { value: " ab  " } });
    expect(send.disabled).toBe(true);
    expect(screen.getByText("5/2000")).toBeTruthy();
    fireEvent.click(screen.getByRole("radio", { name: "Idea" }));
    fireEvent.change(text, { target: { value: "abc" } });
    fireEvent.click(send);
    await screen.findByText("Thank you!");
    expect(backend.calls.find((c) => c.name === "feedback:submit")?.args).toEqual({
      kind: "idea",
      message: "abc",
      appVersion: "0.4.0 DEV",
      osVersion: navigator.userAgent.slice(0, 100),
    });
  });
});
