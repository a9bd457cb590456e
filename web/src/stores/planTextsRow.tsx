// The texts' row of a publish dialog's changes before "Check changes": how many languages' texts
// differ from the last pull, or that none does.
import { DocumentIcon } from "../shared/ui/icons";
import { PlanChangeRow } from "./publishPlanRows";

/** "1 language", "3 languages". */
export const languages = (n: number) => (n === 1 ? "1 language" : `${n} languages`);

export function PlanTextsRow({ changedLanguages }: { changedLanguages: number }) {
  if (changedLanguages === 0) return <PlanChangeRow icon={<DocumentIcon />} title="Keep current texts" detail="Unchanged" />;
  return <PlanChangeRow icon={<DocumentIcon />} title="Update texts" detail={languages(changedLanguages)} />;
}
