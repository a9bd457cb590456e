import { useState } from "react";
import { useMutation, useQuery } from "../../backend/hooks";
import { IconButton } from "../../kit/Button";
import { ToggleChip } from "../../kit/controls";
import { Card } from "../../kit/layout";
import { hasNativeBridge } from "../../native/bridge";
import { CloseIcon } from "../../kit/icons";

export const HEARD_FROM_ANSWERS = [
  ["google", "Google"],
  ["chatgpt", "ChatGPT or AI"],
  ["reddit", "Reddit"],
  ["x", "X"],
  ["producthunt", "Product Hunt"],
  ["hackernews", "Hacker News"],
  ["youtube", "YouTube"],
  ["friend", "A friend"],
  ["other", "Other"],
] as const;

/** Asks new users once how they found the product. */
export function HeardFromPrompt() {
  const native = hasNativeBridge();
  const me = useQuery<{ heardFrom?: string } | null>("users:me", native ? {} : "skip");
  const setHeardFrom = useMutation("users:setHeardFrom");
  const [answered, setAnswered] = useState(false);
  if (!native || !me || me.heardFrom || answered) return null;

  const answer = (value: string) => {
    setAnswered(true);
    setHeardFrom({ heardFrom: value }).catch(() => setAnswered(false));
  };
  return (
    <Card className="fr-heard-from">
      <div className="fr-heard-from-head">
        <span className="fr-heard-from-title">How did you find Talvoy?</span>
        <IconButton label="Close" size="xs" onClick={() => answer("skip")}>
          <CloseIcon size={14} />
        </IconButton>
      </div>
      <div className="fr-chips">
        {HEARD_FROM_ANSWERS.map(([value, label]) => (
          <ToggleChip key={value} on={false} onClick={() => answer(value)}>
            {label}
          </ToggleChip>
        ))}
      </div>
    </Card>
  );
}
