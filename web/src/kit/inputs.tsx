import {
  Children,
  cloneElement,
  forwardRef,
  isValidElement,
  useId,
  type InputHTMLAttributes,
  type ReactElement,
  type ReactNode,
  type TextareaHTMLAttributes,
} from "react";
import { mergeClasses } from "./classes";
import { QuestionIcon } from "./icons";
import { useTone } from "./scopes";
import { Tooltip } from "./Tooltip";

export const TextInput = forwardRef<HTMLInputElement, InputHTMLAttributes<HTMLInputElement>>(function TextInput(
  { className, type = "text", ...rest },
  ref,
) {
  const { tone, size } = useTone();
  return (
    <input ref={ref} type={type} className={mergeClasses("tv-input", `tv-tone-${tone}`, `tv-input-${size}`, className)} {...rest} />
  );
});

export const TextArea = forwardRef<HTMLTextAreaElement, TextareaHTMLAttributes<HTMLTextAreaElement>>(function TextArea(
  { className, ...rest },
  ref,
) {
  const { tone, size } = useTone();
  return (
    <textarea ref={ref} className={mergeClasses("tv-input", "tv-textarea", `tv-tone-${tone}`, `tv-input-${size}`, className)} {...rest} />
  );
});

export function HelpHint({ text }: { text: ReactNode }) {
  const name = typeof text === "string" || typeof text === "number" ? String(text) : "Help";
  return (
    <Tooltip label={text}>
      <span className="tv-help-hint" tabIndex={0} role="img" aria-label={name}>
        <QuestionIcon size={14} />
      </span>
    </Tooltip>
  );
}

export interface FieldProps {
  label?: ReactNode;
  hint?: ReactNode;
  action?: ReactNode;
  error?: ReactNode;
  description?: ReactNode;
  className?: string;
  children: ReactNode;
}

type ControlProps = { id?: string; "aria-describedby"?: string; "aria-invalid"?: boolean | "true" | "false"; className?: string };

/** A labelled frame around one control: links the label and the message below to it. */
export function Field({ label, hint, action, error, description, className, children }: FieldProps) {
  const generated = useId();
  const messageId = `${generated}-message`;
  const only = Children.count(children) === 1 && isValidElement(children) ? (children as ReactElement<ControlProps>) : null;
  const controlId = only?.props.id ?? generated;
  const message = error ?? description;
  const control = only
    ? cloneElement(only, {
        id: controlId,
        "aria-describedby": message ? mergeClasses(only.props["aria-describedby"], messageId) : only.props["aria-describedby"],
        ...(error ? { "aria-invalid": true, className: mergeClasses(only.props.className, "is-invalid") } : {}),
      })
    : children;
  return (
    <div className={mergeClasses("tv-field", className)}>
      {(label || hint || action) && (
        <div className="tv-field-label-row">
          {label && (
            <label className="tv-field-label" htmlFor={only ? controlId : undefined}>
              {label}
            </label>
          )}
          {hint && <HelpHint text={hint} />}
          {action && <span className="tv-field-action">{action}</span>}
        </div>
      )}
      {control}
      {message && (
        <p id={messageId} className={error ? "tv-field-error" : "tv-field-description"}>
          {message}
        </p>
      )}
    </div>
  );
}
