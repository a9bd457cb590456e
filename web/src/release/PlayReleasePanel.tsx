import { EmptyState } from "../kit/layout";
import { AndroidIcon } from "../frame/icons";
import type { ReleasePanelProps } from "./AppleReleasePanel";
import { ReleaseLayout } from "./pieces";

/** The Google Play side of the Builds section; its release panel takes this place when it lands. */
export function PlayReleasePanel({ storeSwitcher }: ReleasePanelProps) {
  return (
    <ReleaseLayout toolbar={storeSwitcher}>
      <EmptyState icon={<AndroidIcon size={28} />} title="Google Play releases" description="Releasing on Google Play from here is not available yet." />
    </ReleaseLayout>
  );
}
