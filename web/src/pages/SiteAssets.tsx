import { useMemo, useState } from "react";
import { useQueryState } from "../backend/queryState";
import { failureMessage } from "../errors/failure";
import { Button } from "../kit/Button";
import { ColorField } from "../kit/ColorPicker";
import { Dialog } from "../kit/Dialog";
import {
  pickerChoices,
  pickerTitle,
  type PickerChoice,
  type ProjectAsset,
} from "./siteImages";

type ListedAsset = Partial<ProjectAsset> & { _id?: string };

function normalise(asset: ListedAsset, kind: string): ProjectAsset | null {
  const assetId = asset.assetId ?? asset._id;
  if (!assetId) return null;
  return { ...asset, assetId, kind: asset.kind ?? kind };
}

export interface SiteAssets {
  assets: ProjectAsset[];
  /** Why the images or videos could not be read, with a fresh try; null when both were read. */
  failure: { message: string; retry: () => void } | null;
}

/** The project's images and the site's videos, as the website editor offers them. */
export function useSiteAssets(projectId: string): SiteAssets {
  const images = useQueryState<ListedAsset[]>("assets:listEditorAssets", {
    projectId,
  });
  const videos = useQueryState<ListedAsset[]>("sites:videos", { projectId });
  const failed = [images, videos].find((q) => q.error !== undefined);
  const assets = useMemo(
    () => [
      ...(images.data ?? []).flatMap((a) => normalise(a, "image") ?? []),
      ...(videos.data ?? []).flatMap((a) => normalise(a, "video") ?? []),
    ],
    [images.data, videos.data],
  );
  const failure = failed
    ? {
        message: failureMessage(failed.error),
        retry: () => [images, videos].forEach((q) => q.error !== undefined && q.retry()),
      }
    : null;
  return { assets, failure };
}

/** The project's assets to choose from, up to the room left. */
export function AssetPicker({
  assets,
  taken,
  room,
  videos,
  onPick,
  onClose,
}: {
  assets: readonly ProjectAsset[];
  taken: ReadonlySet<string>;
  room: number;
  videos: boolean;
  onPick: (assets: ProjectAsset[]) => void;
  onClose: () => void;
}) {
  const choices = pickerChoices(assets, { taken, videos });
  const [chosen, setChosen] = useState<string[]>([]);
  const offersVideos = choices.some((c) => c.asset.kind === "video");
  const toggle = (choice: PickerChoice) => {
    const id = choice.asset.assetId;
    if (room === 1) setChosen([id]);
    else if (chosen.includes(id)) setChosen(chosen.filter((c) => c !== id));
    else if (chosen.length < room) setChosen([...chosen, id]);
  };
  const picked = chosen.flatMap(
    (id) => choices.find((c) => c.asset.assetId === id)?.asset ?? [],
  );
  return (
    <Dialog
      title={pickerTitle(room, offersVideos)}
      size="lg"
      onClose={onClose}
      footer={
        <>
          <Button variant="secondary" onClick={onClose}>
            Cancel
          </Button>
          <Button disabled={picked.length === 0} onClick={() => onPick(picked)}>
            {room === 1 ? "Use" : `Add ${picked.length}`}
          </Button>
        </>
      }
    >
      {choices.length === 0 ? (
        <p className="pages-note">No images in this project yet</p>
      ) : (
        <div className="pages-picker">
          {choices.map((choice) => (
            <button
              key={choice.asset.assetId}
              type="button"
              aria-pressed={chosen.includes(choice.asset.assetId)}
              className="pages-picker-tile"
              onClick={() => toggle(choice)}
            >
              <AssetThumb asset={choice.asset} />
              <span>{choice.name}</span>
            </button>
          ))}
        </div>
      )}
    </Dialog>
  );
}

export function AssetThumb({ asset }: { asset: ProjectAsset | undefined }) {
  const src = asset?.thumbnailUrl || asset?.url;
  if (!src) return <span className="pages-thumb is-missing" />;
  return asset.kind === "video" ? (
    <span className="pages-thumb is-video">
      <video src={src} muted preload="metadata" />
      <span className="pages-play" aria-hidden="true">
        ▶
      </span>
    </span>
  ) : (
    <img className="pages-thumb" src={src} alt="" draggable={false} />
  );
}

export interface BackgroundValue {
  color?: string;
  imageAssetId?: string;
}

/** A background colour with an optional image (a video too where allowed). */
export function BackgroundControl({
  value,
  fallback,
  clearable,
  videos,
  assets,
  onChange,
}: {
  value: BackgroundValue;
  fallback?: string;
  clearable: boolean;
  videos: boolean;
  assets: readonly ProjectAsset[];
  onChange: (value: BackgroundValue) => void;
}) {
  const [picking, setPicking] = useState(false);
  const image = value.imageAssetId
    ? assets.find((a) => a.assetId === value.imageAssetId)
    : undefined;
  return (
    <div className={`pages-row${value.color ? "" : " pages-unset"}`}>
      <ColorField
        label="Background color"
        value={value.color ?? fallback ?? "#ffffff"}
        onChange={(color: string) => onChange({ ...value, color })}
      />
      {value.imageAssetId && <AssetThumb asset={image} />}
      <Button size="sm" variant="secondary" onClick={() => setPicking(true)}>
        Background image
      </Button>
      {value.imageAssetId ? (
        <Button
          size="sm"
          variant="ghost"
          onClick={() => onChange({ ...value, imageAssetId: undefined })}
        >
          Remove background image
        </Button>
      ) : (
        clearable &&
        value.color && (
          <Button
            size="sm"
            variant="ghost"
            onClick={() => onChange({ ...value, color: undefined })}
          >
            Clear background
          </Button>
        )
      )}
      {picking && (
        <AssetPicker
          assets={assets}
          taken={new Set()}
          room={1}
          videos={videos}
          onClose={() => setPicking(false)}
          onPick={([asset]) => {
            setPicking(false);
            if (asset) onChange({ ...value, imageAssetId: asset.assetId });
          }}
        />
      )}
    </div>
  );
}
