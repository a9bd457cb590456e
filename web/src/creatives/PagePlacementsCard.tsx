// The page's placements for the chosen placement type and device: an asset from the library to use
// on the page (with an approximate preview), and the placements in order, each to move up or remove.
import type { ReactNode } from "react";
import { Button } from "../kit/Button";
import { Card } from "../kit/layout";
import type { Resource } from "../shared/sync/syncSource";
import type { SelectedPage } from "./assetLibraryModel";
import { stateLabel, thumbnailUrl } from "./creativeLabels";
import { LabeledSelect } from "./LabeledSelect";
import { attr, text } from "./resourceFields";

export interface PagePlacementsCardProps {
  page: SelectedPage | null;
  localization: Resource | null;
  busy: boolean;
  library: Resource[];
  /** The library's assets that fit the placement type and device. */
  eligible: Resource[];
  chosenAsset: string;
  setChosenAsset: (id: string) => void;
  maximum: number;
  groupPlacements: Resource[];
  placeChosenAsset: () => Promise<void>;
  moveUp: (placement: Resource) => Promise<void>;
  removePlacement: (placement: Resource) => Promise<void>;
  /** What the page language holds besides its placements (a custom page's texts). */
  children?: ReactNode;
}

export function PagePlacementsCard({
  page,
  localization,
  busy,
  library,
  eligible,
  chosenAsset,
  setChosenAsset,
  maximum,
  groupPlacements,
  placeChosenAsset,
  moveUp,
  removePlacement,
  children,
}: PagePlacementsCardProps) {
  const chosen = library.find((a) => a.id === chosenAsset) ?? null;
  const chosenVideo = chosen ? text(attr(chosen, "videoAsset")) : "";
  const chosenThumb = chosen ? thumbnailUrl(chosen) : null;
  return (
    <Card className="cr-card">
      <div className="cr-row">
        <LabeledSelect
          label="Asset Library"
          value={chosenAsset}
          onChange={setChosenAsset}
          options={[{ value: "", label: "Choose a material" }, ...eligible.map((a) => ({ value: a.id!, label: `${text(attr(a, "fileName"))} · ${stateLabel(attr(a, "state"))}` }))]}
        />
        <Button disabled={busy || !localization || !eligible.some((a) => a.id === chosenAsset) || maximum === 0} onClick={() => void placeChosenAsset()}>
          Use on page
        </Button>
      </div>
      {chosen && (
        <figure className="cr-preview">
          <figcaption>Approximate App Store preview · {page?.name ?? "Main Page"}</figcaption>
          {/^https?:/.test(chosenVideo) ? <video src={chosenVideo} muted controls /> : chosenThumb ? <img src={chosenThumb} alt={text(attr(chosen, "fileName"))} /> : null}
        </figure>
      )}
      <ol className="cr-list" aria-label="Placements">
        {groupPlacements.map((p, index) => {
          const linked = (p.relationships?.image?.data ?? p.relationships?.video?.data) as { id?: string } | null | undefined;
          const asset = library.find((a) => a.id === linked?.id);
          return (
            <li key={p.id} className="cr-row">
              <span>
                {index + 1}. {asset ? text(attr(asset, "fileName")) : "Choose a material"} · {stateLabel(attr(p, "state"))}
              </span>
              {index > 0 && (
                <Button variant="ghost" size="sm" disabled={busy} onClick={() => void moveUp(p)}>
                  Move up
                </Button>
              )}
              <Button variant="ghost" size="sm" disabled={busy} onClick={() => void removePlacement(p)}>
                Remove
              </Button>
            </li>
          );
        })}
      </ol>
      {children}
    </Card>
  );
}
