import { useEffect, useState } from "react";
import { useAction, useMutation } from "../backend/hooks";
import { failureMessage } from "../errors/failure";
import { Button } from "../kit/Button";
import { confirmDialog } from "../kit/imperative";
import { CardHeader, Page, PageHeader, SettingsCard, SettingsRow } from "../kit/layout";
import { Notice, Toast, ToastStack } from "../kit/status";
import { saveExportsToFolder } from "../shared/media/exportImages";
import { AppIdentity } from "../store/identity";
import { signOutFlow } from "./signOut";
import "./auth.css";

export const EXPORT_NOTICE_MS = 6_000;

/** "talvoy-export-YYYY-MM-DD.json", dated in UTC. */
export function exportFileName(now: number = Date.now()): string {
  return `${AppIdentity.slug}-export-${new Date(now).toISOString().slice(0, 10)}.json`;
}

type Running = "export" | "delete" | null;

/** The account view: export of the account's data and deletion of the account. */
export function AccountPage() {
  const exportDataFile = useAction<{ url: string }>("account:exportDataFile");
  const deleteAccount = useMutation("account:deleteAccount");
  const [running, setRunning] = useState<Running>(null);
  const [error, setError] = useState<string | null>(null);
  const [saved, setSaved] = useState<string | null>(null);

  useEffect(() => {
    if (saved === null) return;
    const timer = setTimeout(() => setSaved(null), EXPORT_NOTICE_MS);
    return () => clearTimeout(timer);
  }, [saved]);

  const run = async (which: Exclude<Running, null>, work: () => Promise<void>) => {
    setRunning(which);
    setError(null);
    try {
      await work();
    } catch (e) {
      setError(failureMessage(e));
    } finally {
      setRunning(null);
    }
  };

  const exportData = () =>
    run("export", async () => {
      const { url } = await exportDataFile({});
      const response = await fetch(url);
      if (!response.ok) throw new Error(`Export download failed (${response.status})`);
      const name = exportFileName();
      const outcome = await saveExportsToFolder([{ name, blob: await response.blob() }]);
      if (outcome && outcome.saved > 0) setSaved(`Saved to ${outcome.folder ?? name}`);
    });

  const removeAccount = async () => {
    const confirmed = await confirmDialog({
      title: "Delete account",
      message: "Deletes your account, projects and files. This cannot be undone.",
      confirmLabel: "Delete account",
      destructive: true,
      requireText: "DELETE",
    });
    if (!confirmed) return;
    await run("delete", async () => {
      await deleteAccount({});
      await signOutFlow(false);
    });
  };

  return (
    <Page width="form">
      <PageHeader title="Account" />
      <SettingsCard>
        <CardHeader title="Data" />
        <SettingsRow label="Export data" hint="All your projects and settings as a JSON file.">
          <Button
            variant="secondary"
            size="sm"
            loading={running === "export"}
            disabled={running !== null}
            onClick={() => void exportData()}
          >
            Export
          </Button>
        </SettingsRow>
        <SettingsRow label="Delete account">
          <Button
            variant="danger"
            size="sm"
            loading={running === "delete"}
            disabled={running !== null}
            onClick={() => void removeAccount()}
          >
            Delete
          </Button>
        </SettingsRow>
        {error && (
          <div className="tv-account-notice">
            <Notice tone="error">{error}</Notice>
          </div>
        )}
      </SettingsCard>
      {saved && (
        <ToastStack>
          <Toast tone="success" title="Data exported" text={saved} onDismiss={() => setSaved(null)} />
        </ToastStack>
      )}
    </Page>
  );
}

export default AccountPage;
