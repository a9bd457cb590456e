import { useEffect, useRef, useState } from "react";
import { useMutation } from "../backend/hooks";
import { failureMessage } from "../errors/failure";
import { useUnsavedWork } from "../shared/ui/unsavedWork";
import { Button } from "../kit/Button";
import { Dialog } from "../kit/Dialog";
import { Field, TextInput } from "../kit/inputs";
import { SaveStateIndicator } from "../kit/status";
import { AppIdentity } from "../store/identity";
import type { PageIdentity } from "./WebsiteEditor";

const SAVE_DELAY_MS = 700;

export function slugFailureMessage(error: unknown): string {
  const text = error instanceof Error ? error.message : String(error);
  if (text.includes("TAKEN")) return "Taken. Try adding a word.";
  if (text.includes("INVALID"))
    return "4 to 32 lowercase letters, numbers and dashes. Some names are not allowed.";
  return failureMessage(error);
}

/** The project's page address: its name under the pages domain, saved as it is typed. */
export function PageAddressDialog(props: {
  projectId: string;
  identity: PageIdentity;
  path: string;
  onClose: () => void;
}) {
  const { identity } = props;
  const setSlug = useMutation("pages:setProjectSlug");
  const [name, setName] = useState(identity.slug ?? "");
  const [state, setState] = useState<"saved" | "changed" | "saving">("saved");
  const [error, setError] = useState<string | null>(null);
  const edits = useRef(0);
  const latest = useRef(name);
  latest.current = name;
  const timer = useRef<ReturnType<typeof setTimeout>>(undefined);

  const save = async () => {
    clearTimeout(timer.current);
    const started = edits.current;
    const slug = latest.current.trim().toLowerCase();
    if (slug === (identity.slug ?? "")) {
      setState("saved");
      return;
    }
    setState("saving");
    try {
      await setSlug({ projectId: props.projectId, slug });
      setError(null);
      setState(edits.current === started ? "saved" : "changed");
    } catch (failure) {
      setError(slugFailureMessage(failure));
      setState("changed");
    }
  };
  useUnsavedWork(() => state !== "saved", save);
  useEffect(() => () => clearTimeout(timer.current), []);

  const host = identity.pendingPublicHost ?? identity.publicHost;
  return (
    <Dialog
      title="Page address"
      onClose={props.onClose}
      footer={<Button onClick={props.onClose}>Done</Button>}
    >
      <Field
        label="Name"
        hint="Names are first come, first served."
        error={error ?? undefined}
      >
        <TextInput
          value={name}
          placeholder={identity.slug === null ? "generating…" : undefined}
          onChange={(e) => {
            edits.current += 1;
            setName(e.target.value);
            setState("changed");
            clearTimeout(timer.current);
            timer.current = setTimeout(() => void save(), SAVE_DELAY_MS);
          }}
          onBlur={() => state === "changed" && void save()}
        />
      </Field>
      {state !== "changed" && <SaveStateIndicator state={state} />}
      <p className="pages-address">{`https://${host ?? "…"}.${AppIdentity.domain}/${props.path}`}</p>
      {identity.pendingPublicHost && identity.publicHost && (
        <p className="pages-note">{`Live after the next publish. Until then: ${identity.publicHost}.${AppIdentity.domain}`}</p>
      )}
    </Dialog>
  );
}
