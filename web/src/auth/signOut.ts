import { confirmLeave } from "../shared/ui/unsavedWork";
import { uiStore } from "../store/uiStore";
import { authGateway } from "./authGateway";

/**
 * Signs out: unless `saveFirst` is false, the unsaved-work guard is asked first and may keep the
 * user working. The user leaves the store afterwards even when the native sign-out failed, so
 * the window always returns to the sign-in view.
 */
export async function signOutFlow(saveFirst = true): Promise<void> {
  if (saveFirst && !(await confirmLeave("signOut"))) return;
  try {
    await authGateway.signOut();
  } catch (error) {
    console.error("Sign-out failed", error);
  } finally {
    uiStore.getState().setUser(null);
  }
}
