import { useState } from "react";
import { Button } from "../kit/Button";
import { Checkbox, OptionCards } from "../kit/controls";
import { Dialog } from "../kit/Dialog";
import { findTemplate, type TemplateId } from "../shared/website/websiteModel";

/** The order the picker shows the templates in. */
const PICKER_ORDER: TemplateId[] = [
  "game",
  "productivity",
  "fitness",
  "spotlight",
  "gallery",
  "minimal",
];

export function TemplatesDialog({
  onUse,
  onClose,
}: {
  onUse: (template: TemplateId, withStarterText: boolean) => void;
  onClose: () => void;
}) {
  const [chosen, setChosen] = useState<TemplateId>("game");
  const [starter, setStarter] = useState(true);
  return (
    <Dialog
      title="Templates"
      onClose={onClose}
      footer={
        <>
          <Button variant="secondary" onClick={onClose}>
            Cancel
          </Button>
          <Button onClick={() => onUse(chosen, starter)}>Use template</Button>
        </>
      }
    >
      <OptionCards<TemplateId>
        value={chosen}
        onChange={setChosen}
        ariaLabel="Templates"
        columns={3}
        options={PICKER_ORDER.map((id) => ({
          value: id,
          label: findTemplate(id)!.label,
        }))}
      />
      <p>{findTemplate(chosen)!.description}</p>
      <Checkbox
        checked={starter}
        onChange={setStarter}
        label="Add starter text to empty sections"
      />
      <p className="pages-note">
        Keeps matching content. You can undo the whole change.
      </p>
    </Dialog>
  );
}
