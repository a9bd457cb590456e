// The Custom Pages and A/B Tests tabs' first card: a name (and a test's traffic) to create one with,
// and the app's custom pages (each to open or duplicate) or tests (each to open).
import { Button } from "../kit/Button";
import { Field, TextInput } from "../kit/inputs";
import { Card } from "../kit/layout";
import { validTraffic, type Resource } from "../shared/sync/syncSource";
import { stateLabel } from "./creativeLabels";
import { attr, text } from "./resourceFields";

export interface PagesAndTestsCardProps {
  tab: "custom" | "tests";
  busy: boolean;
  credential: string;
  name: string;
  setName: (name: string) => void;
  traffic: string;
  setTraffic: (traffic: string) => void;
  trafficValue: number;
  customPages: Resource[];
  tests: Resource[];
  /** Creates a custom page, or a copy of `template`. */
  createCustomPage: (template?: Resource) => Promise<void>;
  createTest: () => Promise<void>;
  onOpenPage: (customPage: Resource) => Promise<void>;
  onOpenTest: (experiment: Resource) => Promise<void>;
}

export function PagesAndTestsCard({
  tab,
  busy,
  credential,
  name,
  setName,
  traffic,
  setTraffic,
  trafficValue,
  customPages,
  tests,
  createCustomPage,
  createTest,
  onOpenPage,
  onOpenTest,
}: PagesAndTestsCardProps) {
  return (
    <Card className="cr-card">
      <div className="cr-row">
        <Field label="Name">
          <TextInput value={name} onChange={(e) => setName(e.target.value)} />
        </Field>
        {tab === "tests" && (
          <Field label="Traffic (%)" error={validTraffic(trafficValue) ? undefined : "Use 1 to 100%."}>
            <TextInput type="number" min={1} max={100} value={traffic} onChange={(e) => setTraffic(e.target.value)} />
          </Field>
        )}
        <Button disabled={busy || !credential || !name.trim() || (tab === "tests" && !validTraffic(trafficValue))} onClick={() => void (tab === "custom" ? createCustomPage() : createTest())}>
          Create
        </Button>
      </div>
      {tab === "custom" && (
        <ul className="cr-list" aria-label="Custom pages">
          {customPages.map((p) => (
            <li key={p.id} className="cr-row">
              <Button variant="ghost" size="sm" disabled={busy} onClick={() => void onOpenPage(p)}>
                {text(attr(p, "name"))}
              </Button>
              <Button variant="secondary" size="sm" disabled={busy || !name.trim()} onClick={() => void createCustomPage(p)}>
                Duplicate
              </Button>
            </li>
          ))}
        </ul>
      )}
      {tab === "tests" && (
        <ul className="cr-list" aria-label="Tests">
          {tests.map((t) => (
            <li key={t.id}>
              <Button variant="ghost" size="sm" disabled={busy} onClick={() => void onOpenTest(t)}>
                {text(attr(t, "name"))} · {stateLabel(attr(t, "state"))}
              </Button>
            </li>
          ))}
        </ul>
      )}
    </Card>
  );
}
