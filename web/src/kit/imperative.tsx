import { useState, type ReactElement } from "react";
import { createRoot } from "react-dom/client";
import { Button } from "./Button";
import { Dialog } from "./Dialog";
import { Field, TextInput } from "./inputs";

export interface ConfirmOptions {
  title: string;
  message?: string;
  /** Lines listed under the message, one to a row (paths, names). */
  items?: readonly string[];
  confirmLabel?: string;
  destructive?: boolean;
  requireText?: string;
}

export interface PromptOptions {
  title: string;
  value?: string;
  confirmLabel?: string;
  maxLength?: number;
}

/** Renders a dialog in a container of its own and removes it once answered. */
function showInOwnContainer<T>(render: (answer: (value: T) => void) => ReactElement): Promise<T> {
  return new Promise<T>((resolve) => {
    const container = document.createElement("div");
    document.body.appendChild(container);
    const root = createRoot(container);
    let answered = false;
    const answer = (value: T) => {
      if (answered) return;
      answered = true;
      resolve(value);
      queueMicrotask(() => {
        root.unmount();
        container.remove();
      });
    };
    root.render(render(answer));
  });
}

function ConfirmView({ options, answer }: { options: ConfirmOptions; answer: (ok: boolean) => void }) {
  const [typed, setTyped] = useState("");
  const { requireText } = options;
  const ready = requireText === undefined || typed.trim() === requireText;
  return (
    <Dialog
      size="sm"
      title={options.title}
      onClose={() => answer(false)}
      footer={
        <>
          <Button variant="secondary" onClick={() => answer(false)}>
            Cancel
          </Button>
          <Button
            variant={options.destructive ? "danger" : "primary"}
            disabled={!ready}
            autoFocus={requireText === undefined}
            onClick={() => answer(true)}
          >
            {options.confirmLabel ?? "Confirm"}
          </Button>
        </>
      }
    >
      {options.message && <p className="tv-dialog-message">{options.message}</p>}
      {options.items && (
        <ul className="tv-dialog-message">
          {options.items.map((item) => (
            <li key={item}>{item}</li>
          ))}
        </ul>
      )}
      {requireText !== undefined && (
        <Field label={`Type ${requireText} to confirm`}>
          <TextInput
            autoFocus
            placeholder={requireText}
            value={typed}
            onChange={(e) => setTyped(e.target.value)}
            onKeyDown={(e) => {
              if (e.key === "Enter" && ready) answer(true);
            }}
          />
        </Field>
      )}
    </Dialog>
  );
}

function PromptView({ options, answer }: { options: PromptOptions; answer: (text: string | null) => void }) {
  const [text, setText] = useState(options.value ?? "");
  const trimmed = text.trim();
  return (
    <Dialog
      size="sm"
      title={options.title}
      onClose={() => answer(null)}
      footer={
        <>
          <Button variant="secondary" onClick={() => answer(null)}>
            Cancel
          </Button>
          <Button disabled={trimmed === ""} onClick={() => answer(trimmed)}>
            {options.confirmLabel ?? "Save"}
          </Button>
        </>
      }
    >
      <TextInput
        autoFocus
        aria-label={options.title}
        value={text}
        maxLength={options.maxLength}
        onChange={(e) => setText(e.target.value)}
        onKeyDown={(e) => {
          if (e.key === "Enter" && trimmed !== "") answer(trimmed);
        }}
      />
    </Dialog>
  );
}

/** Asks for confirmation over everything; true when confirmed. */
export function confirmDialog(options: ConfirmOptions): Promise<boolean> {
  return showInOwnContainer<boolean>((answer) => <ConfirmView options={options} answer={answer} />);
}

/** Asks for one line of text; the trimmed text, or null when cancelled. */
export function promptDialog(options: PromptOptions): Promise<string | null> {
  return showInOwnContainer<string | null>((answer) => <PromptView options={options} answer={answer} />);
}
