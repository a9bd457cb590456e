import { useEffect, useMemo, useRef, useState } from "react";
import { useMutation } from "../backend/hooks";
import { failureMessage } from "../errors/failure";
import { useUnsavedWork } from "../shared/ui/unsavedWork";
import { Field, TextInput } from "../kit/inputs";
import { SaveStateIndicator } from "../kit/status";
import {
  companyInfoFields,
  initialCompanyInfo,
  storedVariables,
  variableInputType,
  variablePlaceholder,
  type CompanyInfoField,
  type PageVariable,
  type StoredPage,
} from "./pageBlanks";

const SAVE_DELAY_MS = 700;

/** The Company info fields a page uses that have no value: one count for the form and the sidebar. */
export function companyInfoMissing(fields: readonly CompanyInfoField[], values: Readonly<Record<string, string>>): number {
  return fields.filter((f) => f.usedIn.length > 0 && !values[f.name]?.trim()).length;
}

/** The count from what is stored, as the form starts with it. */
export function storedCompanyInfoMissing(pages: readonly StoredPage[], variables: readonly PageVariable[]): number {
  const fields = companyInfoFields(pages);
  return companyInfoMissing(fields, initialCompanyInfo(fields, variables, pages).values);
}

/** The values filled into every page's blanks on publication. */
export function CompanyInfo({
  projectId,
  pages,
  variables,
}: {
  projectId: string;
  pages: StoredPage[];
  variables: PageVariable[];
}) {
  const setVariables = useMutation("pages:setPageVariables");
  const fields = useMemo(() => companyInfoFields(pages), [pages]);
  const [values, setValues] = useState(
    () => initialCompanyInfo(fields, variables, pages).values,
  );
  const [state, setStateNow] = useState<"saved" | "changed" | "saving">(() =>
    initialCompanyInfo(fields, variables, pages).changed ? "changed" : "saved",
  );
  // Read by effects that may run after an edit in the same tick, before a new render.
  const stateRef = useRef(state);
  const setState = (next: "saved" | "changed" | "saving") => {
    stateRef.current = next;
    setStateNow(next);
  };
  const [error, setError] = useState<string | null>(null);
  const edits = useRef(0);
  const latest = useRef(values);
  latest.current = values;
  const timer = useRef<ReturnType<typeof setTimeout>>(undefined);

  const save = async () => {
    clearTimeout(timer.current);
    const started = edits.current;
    setState("saving");
    try {
      await setVariables({
        projectId,
        variables: storedVariables(latest.current, fields),
      });
      setError(null);
      setState(edits.current === started ? "saved" : "changed");
    } catch (failure) {
      setError(failureMessage(failure));
      setState("changed");
    }
  };
  useUnsavedWork(() => state !== "saved", save);

  useEffect(() => {
    if (state === "changed") {
      clearTimeout(timer.current);
      timer.current = setTimeout(() => void save(), SAVE_DELAY_MS);
    }
    return () => clearTimeout(timer.current);
    // save reads the latest values through a ref.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [state, values]);

  useEffect(() => {
    if (stateRef.current === "saved") {
      setValues(initialCompanyInfo(fields, variables, pages).values);
    }
    // Only stored changes are taken over, and only while the form is saved.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [variables, fields]);

  const missing = companyInfoMissing(fields, values);
  return (
    <div className="pages-form">
      <header className="pages-row">
        <h2>Company info</h2>
        {missing > 0 && (
          <span className="pages-badge">{`${missing} missing`}</span>
        )}
        {/* "Saved" beside blanks still missing would read as all done. */}
        {(state === "saving" || (state === "saved" && missing === 0)) && <SaveStateIndicator state={state} />}
      </header>
      <p className="pages-note">
        Filled into every page on publish. Change them any time and republish.
      </p>
      {error && (
        <p role="alert" className="pages-warning">
          {error}
        </p>
      )}
      {fields.map((field) => (
        <Field
          key={field.name}
          label={field.label}
          hint={
            field.usedIn.length > 0
              ? `Used in ${field.usedIn.join(", ")}`
              : "Used by every page you generate."
          }
        >
          <TextInput
            type={variableInputType(field.name, values[field.name] ?? "")}
            value={values[field.name] ?? ""}
            placeholder={variablePlaceholder(field.name)}
            onChange={(e) => {
              edits.current += 1;
              setValues((v) => ({ ...v, [field.name]: e.target.value }));
              setState("changed");
            }}
            onBlur={() => state === "changed" && void save()}
          />
        </Field>
      ))}
    </div>
  );
}
