// Switching the workspace to another device: only after everything is saved, else the reason shows
// until it is; the design open before keeps for the empty state to offer again. "Add device"
// stores the project's new target list and switches to the added device.
import { useEffect, useRef, useState, type Dispatch, type SetStateAction } from "react";
import type { BackendClient } from "../../backend/client";
import { failureMessage } from "../../errors/failure";
import { uiStore, type UiProject } from "../../store/uiStore";
import type { DesignDocument } from "../../shared/design/schema";
import { ADD_DEVICE } from "./DeviceSelect";
import { targetsWith } from "./lifecycle";
import type { DesignerSession } from "./session";
import type { WorkspaceSelection } from "./workspaceSelection";
import type { WorkspaceDialog } from "./WorkspaceDialogs";

export interface DeviceSwitchOptions {
  backend: BackendClient;
  session: DesignerSession;
  status: DesignerSession["view"]["status"];
  project: UiProject;
  projectId: string;
  document: DesignDocument | null;
  offered: string[];
  targetId: string;
  setChosen: Dispatch<SetStateAction<string | null>>;
  editing: WorkspaceSelection;
  setDialog: (dialog: WorkspaceDialog) => void;
}

export function useDeviceSwitch({ backend, session, status, project, projectId, document, offered, targetId, setChosen, editing, setDialog }: DeviceSwitchOptions) {
  const previous = useRef<DesignDocument | null>(null);
  const [switchRefusal, setSwitchRefusal] = useState<string | null>(null);
  // The reason holds until everything is saved again, when a switch would go through.
  useEffect(() => {
    if (status === "saved") setSwitchRefusal(null);
  }, [status]);
  const switchTarget = async (next: string) => {
    if (next === ADD_DEVICE) {
      setDialog("add-device");
      return;
    }
    if (next === targetId) return;
    const refusal = await session.prepareSwitch();
    setSwitchRefusal(refusal);
    if (refusal) {
      session.set({ message: refusal });
      return;
    }
    if (document) {
      previous.current = document;
      session.resetDocument();
    }
    setChosen(next);
    editing.setSelection([]);
    editing.setTextSelection(null);
    editing.setActiveSurface(null);
    session.set({ status: "saved", message: null });
  };

  const addDevice = async (id: string) => {
    const targets = targetsWith(project.targets, offered, id);
    try {
      await backend.mutation("projects:update", { projectId, targets });
      uiStore.getState().updateProject(projectId, { targets, updatedAt: Date.now() });
      setDialog(null);
      await switchTarget(id);
    } catch (error) {
      setDialog(null);
      session.set({ message: failureMessage(error) });
    }
  };
  return { previous, switchRefusal, switchTarget, addDevice };
}
