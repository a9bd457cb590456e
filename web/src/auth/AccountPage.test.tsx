import { act, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { createFakeBackend, type FakeBackend } from "../backend/fakeBackend";
import { BackendContext } from "../backend/hooks";
import { initialUiState, uiStore } from "../store/uiStore";

const gateway = vi.hoisted(() => ({ signOut: vi.fn() }));
vi.mock("./authGateway", () => ({ authGateway: gateway }));
const guard = vi.hoisted(() => ({ confirmLeave: vi.fn() }));
vi.mock("../shared/ui/unsavedWork", () => guard);
const confirm = vi.hoisted(() => ({ confirmDialog: vi.fn() }));
vi.mock("../kit/imperative", () => confirm);
const exports = vi.hoisted(() => ({ saveExportsToFolder: vi.fn() }));
vi.mock("../shared/media/exportImages", () => exports);

import { AccountPage, exportFileName } from "./AccountPage";
import { signOutFlow } from "./signOut";

const flush = () => act(async () => void (await vi.advanceTimersByTimeAsync(0)));
const button = (name: string) => screen.getByRole("button", { name }) as HTMLButtonElement;
const ada = { id: "user_1", displayName: "Ada" };

let backend: FakeBackend;
let fetchMock: ReturnType<typeof vi.fn>;

function mount() {
  return render(
    <BackendContext.Provider value={backend}>
      <AccountPage />
    </BackendContext.Provider>,
  );
}

beforeEach(() => {
  vi.useFakeTimers();
  uiStore.setState(initialUiState());
  uiStore.getState().setUser(ada);
  gateway.signOut.mockReset().mockResolvedValue(undefined);
  guard.confirmLeave.mockReset().mockResolvedValue(true);
  confirm.confirmDialog.mockReset();
  exports.saveExportsToFolder.mockReset();
  backend = createFakeBackend({
    actions: { "account:exportDataFile": () => ({ url: "https://files.example/export.json" }) },
    mutations: { "account:deleteAccount": () => null },
  });
  fetchMock = vi.fn(async () => new Response('{"projects":[]}', { status: 200 }));
  vi.stubGlobal("fetch", fetchMock);
});
afterEach(() => {
  vi.useRealTimers();
  vi.unstubAllGlobals();
});

describe("export file name", () => {
  it.each([
    ["2026-03-01T23:30:00-05:00", "talvoy-export-2026-03-02.json"],
    ["2026-03-02T00:30:00+02:00", "talvoy-export-2026-03-01.json"],
    ["2026-12-31T12:00:00Z", "talvoy-export-2026-12-31.json"],
  ])("at %s is %s (the UTC date)", (moment, name) => {
    expect(exportFileName(Date.parse(moment))).toBe(name);
  });
});

describe("account page", () => {
  it("exports the data file into the chosen folder and reports it for 6 s", async () => {
    vi.setSystemTime(Date.parse("2026-05-04T10:00:00Z"));
    exports.saveExportsToFolder.mockResolvedValue({ saved: 1, folder: "/home/ada/Exports" });
    mount();
    expect(screen.getByRole("heading", { name: "Account" })).toBeTruthy();
    expect(screen.getByRole("heading", { name: "Data" })).toBeTruthy();
    fireEvent.click(button("Export"));
    await flush();
    expect(backend.calls).toEqual([{ kind: "action", name: "account:exportDataFile", args: {} }]);
    expect(fetchMock).toHaveBeenCalledWith("https://files.example/export.json");
    const [[files]] = exports.saveExportsToFolder.mock.calls as [[{ name: string; blob: Blob }[]]];
    expect(files.map((f) => f.name)).toEqual(["talvoy-export-2026-05-04.json"]);
    expect(await files[0]!.blob.text()).toBe('{"projects":[]}');
    expect(screen.getByText("Data exported")).toBeTruthy();
    expect(screen.getByText("Saved to /home/ada/Exports")).toBeTruthy();

    await act(async () => void (await vi.advanceTimersByTimeAsync(5999)));
    expect(screen.queryByText("Data exported")).toBeTruthy();
    await act(async () => void (await vi.advanceTimersByTimeAsync(1)));
    expect(screen.queryByText("Data exported")).toBeNull();
  });

  it("names the file when no folder is reported, and says nothing when nothing was saved", async () => {
    exports.saveExportsToFolder.mockResolvedValueOnce({ saved: 1, folder: null }).mockResolvedValueOnce(null);
    mount();
    fireEvent.click(button("Export"));
    await flush();
    expect(screen.getByText(/^Saved to talvoy-export-\d{4}-\d{2}-\d{2}\.json$/)).toBeTruthy();
    fireEvent.click(screen.getByRole("button", { name: /^Dismiss / }));
    fireEvent.click(button("Export"));
    await flush();
    expect(screen.queryByText("Data exported")).toBeNull();
    expect(screen.queryByRole("alert")).toBeNull();
  });

  it("shows a failed download in the card and runs one action at a time", async () => {
    let answer!: (r: Response) => void;
    fetchMock.mockReturnValueOnce(new Promise<Response>((resolve) => (answer = resolve)));
    mount();
    fireEvent.click(button("Export"));
    await flush();
    // The busy Export keeps the focus: it is marked disabled and ignores a second press.
    expect(button("Export").getAttribute("aria-disabled")).toBe("true");
    fireEvent.click(button("Export"));
    expect(fetchMock).toHaveBeenCalledTimes(1);
    expect(button("Delete").disabled).toBe(true);
    await act(async () => answer(new Response("", { status: 503 })));
    await flush();
    expect(screen.getByRole("alert").textContent).toBe("Export download failed (503)");
    expect(button("Export").getAttribute("aria-disabled")).toBeNull();
    expect(button("Delete").disabled).toBe(false);
    expect(exports.saveExportsToFolder).not.toHaveBeenCalled();
  });

  it("deletes the account only after the typed confirmation, then signs out without the save prompt", async () => {
    confirm.confirmDialog.mockResolvedValueOnce(false).mockResolvedValueOnce(true);
    mount();
    fireEvent.click(button("Delete"));
    await flush();
    expect(confirm.confirmDialog).toHaveBeenCalledWith({
      title: "Delete account",
      message: "Deletes your account, projects and files. This cannot be undone.",
      confirmLabel: "Delete account",
      destructive: true,
      requireText: "DELETE",
    });
    expect(backend.calls).toEqual([]);
    expect(uiStore.getState().user).toEqual(ada);

    fireEvent.click(button("Delete"));
    await flush();
    expect(backend.calls).toEqual([{ kind: "mutation", name: "account:deleteAccount", args: {} }]);
    expect(gateway.signOut).toHaveBeenCalledTimes(1);
    expect(guard.confirmLeave).not.toHaveBeenCalled();
    expect(uiStore.getState().user).toBeNull();
    expect(uiStore.getState().view).toBe("auth");
  });

  it("keeps the user when the deletion fails", async () => {
    confirm.confirmDialog.mockResolvedValue(true);
    backend.handle({ mutations: { "account:deleteAccount": () => Promise.reject(new Error("Forbidden")) } });
    mount();
    fireEvent.click(button("Delete"));
    await flush();
    expect(screen.getByRole("alert").textContent).toBe("You do not have access to this.");
    expect(gateway.signOut).not.toHaveBeenCalled();
    expect(uiStore.getState().user).toEqual(ada);
  });
});

describe("sign-out flow", () => {
  it("asks the unsaved-work guard first and stops when the user keeps working", async () => {
    guard.confirmLeave.mockResolvedValueOnce(false);
    await signOutFlow();
    expect(guard.confirmLeave).toHaveBeenCalledWith("signOut");
    expect(gateway.signOut).not.toHaveBeenCalled();
    expect(uiStore.getState().user).toEqual(ada);
  });

  it("clears the user after the native sign-out, also when it fails", async () => {
    vi.spyOn(console, "error").mockImplementation(() => {});
    gateway.signOut.mockRejectedValueOnce("Stored authentication session is invalid");
    await signOutFlow();
    expect(gateway.signOut).toHaveBeenCalledTimes(1);
    expect(uiStore.getState().user).toBeNull();

    uiStore.getState().setUser(ada);
    await signOutFlow(false);
    expect(guard.confirmLeave).toHaveBeenCalledTimes(1);
    expect(gateway.signOut).toHaveBeenCalledTimes(2);
    expect(uiStore.getState().user).toBeNull();
  });
});
