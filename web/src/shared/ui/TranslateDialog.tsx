import { useState } from "react";
import { Button } from "../../kit/Button";
import { Checkbox } from "../../kit/controls";
import { Dialog } from "../../kit/Dialog";
import { ErrorNotice } from "../../errors/ErrorNotice";
import { LanguagesIcon } from "./icons";

export interface TranslateDialogProps {
  title: string;
  sourceLanguageName: string;
  languages: readonly { code: string; name: string }[];
  translate: (codes: string[]) => Promise<unknown>;
  onClose: () => void;
}

/** Picks the languages a text set is translated into; all start selected. */
export function TranslateDialog({ title, sourceLanguageName, languages, translate, onClose }: TranslateDialogProps) {
  const [selected, setSelected] = useState(() => new Set(languages.map((l) => l.code)));
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState<unknown>(null);
  const all = selected.size === languages.length;

  const toggle = (code: string, on: boolean) =>
    setSelected((s) => {
      const next = new Set(s);
      if (on) next.add(code);
      else next.delete(code);
      return next;
    });

  const run = async () => {
    setError(null);
    setBusy(true);
    try {
      await translate(languages.filter((l) => selected.has(l.code)).map((l) => l.code));
      setBusy(false);
      onClose();
    } catch (e) {
      setError(e);
      setBusy(false);
    }
  };

  return (
    <Dialog
      title={title}
      icon={<LanguagesIcon />}
      size="sm"
      dismissable={!busy}
      onClose={onClose}
      footer={
        <>
          <Button variant="secondary" disabled={busy} onClick={onClose}>
            Cancel
          </Button>
          <Button loading={busy} disabled={selected.size === 0 || busy} onClick={() => void run()}>
            Translate
          </Button>
        </>
      }
    >
      {error !== null && <ErrorNotice error={error} onDismiss={() => setError(null)} />}
      <div className="fr-translate-from">
        <span>From {sourceLanguageName}</span>
        <Button
          variant="ghost"
          size="sm"
          disabled={busy}
          onClick={() => setSelected(all ? new Set() : new Set(languages.map((l) => l.code)))}
        >
          {all ? "Select none" : "Select all"}
        </Button>
      </div>
      <div className="fr-translate-list">
        {languages.map((l) => (
          <Checkbox key={l.code} label={l.name} checked={selected.has(l.code)} disabled={busy} onChange={(on) => toggle(l.code, on)} />
        ))}
      </div>
    </Dialog>
  );
}
