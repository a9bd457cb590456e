import type { ReactNode } from "react";
import { IconButton } from "./Button";
import { Dialog } from "./Dialog";
import { ArrowIcon, QuestionIcon } from "./icons";

export interface SetupGuide {
  title: string;
  intro?: ReactNode;
  steps: { text: ReactNode; link?: { label: string; url: string } }[];
  note?: ReactNode;
}

export function SetupGuideButton({ label = "Setup guide", onClick }: { label?: string; onClick: () => void }) {
  return (
    <IconButton label={label} size="xs" onClick={onClick}>
      <QuestionIcon />
    </IconButton>
  );
}

export function SetupGuideDialog({ guide, onClose, onOpenLink }: { guide: SetupGuide; onClose: () => void; onOpenLink: (url: string) => void }) {
  return (
    <Dialog title={guide.title} icon={<QuestionIcon />} onClose={onClose} footer={guide.note ? <p className="tv-guide-note">{guide.note}</p> : undefined}>
      {guide.intro && <p className="tv-small tv-muted">{guide.intro}</p>}
      <ol className="tv-guide-steps">
        {guide.steps.map((step, i) => (
          <li key={i}>
            <span className="tv-guide-number">{i + 1}</span>
            <div>
              <div>{step.text}</div>
              {step.link && (
                <button type="button" className="tv-link-btn" onClick={() => onOpenLink(step.link!.url)}>
                  {step.link.label}
                  <ArrowIcon size={14} />
                </button>
              )}
            </div>
          </li>
        ))}
      </ol>
    </Dialog>
  );
}
