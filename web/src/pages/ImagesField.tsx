import { useRef, useState, type DragEvent } from "react";
import { Button } from "../kit/Button";
import { AssetPicker, AssetThumb } from "./SiteAssets";
import { ImageEditor } from "./ImageEditor";
import {
  imageFor,
  moveEntry,
  type ProjectAsset,
  type ProjectStores,
} from "./siteImages";
import type { SiteImage } from "../shared/website/websiteModel";
import {
  UPLOAD_ACCEPT,
  uploadSiteFiles,
  type SiteUploadDeps,
} from "./siteUploads";

export interface ImagesFieldProps {
  images: readonly SiteImage[];
  /** The primary language's name when these images are that language's. */
  inheritedFrom?: string;
  limit: number;
  assets: readonly ProjectAsset[];
  stores: ProjectStores;
  uploads: SiteUploadDeps;
  onChange: (images: SiteImage[]) => void;
}

/** The pictures of a section in one language. */
export function ImagesField(props: ImagesFieldProps) {
  const { images, limit, assets } = props;
  const [picking, setPicking] = useState(false);
  const [editing, setEditing] = useState<number | null>(null);
  const [uploading, setUploading] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const input = useRef<HTMLInputElement>(null);
  const room = Math.max(0, limit - images.length);
  const upload = async (files: File[]) => {
    if (uploading || room === 0 || files.length === 0) return;
    setUploading(true);
    setError(null);
    try {
      const batch = await uploadSiteFiles(files, room, props.uploads);
      if (batch.added.length > 0)
        props.onChange(
          [
            ...images,
            ...batch.added.map((asset) => imageFor(asset, props.stores)),
          ].slice(0, limit),
        );
      setError(batch.error);
    } finally {
      setUploading(false);
    }
  };
  const onDrop = (event: DragEvent) => {
    event.preventDefault();
    void upload([...event.dataTransfer.files]);
  };
  const byId = new Map(assets.map((a) => [a.assetId, a]));
  return (
    <div
      className="pages-images"
      data-field="images"
      onDragOver={(event) => {
        if (room > 0 && !uploading) event.preventDefault();
      }}
      onDrop={onDrop}
    >
      {error && <p className="pages-warning">{error}</p>}
      <div className="pages-row">
        <h4>
          {props.inheritedFrom
            ? `Images · same as ${props.inheritedFrom}`
            : "Images"}
        </h4>
        <Button
          size="sm"
          variant="secondary"
          data-images-button
          disabled={room === 0 || uploading}
          onClick={() => input.current?.click()}
        >
          Upload
        </Button>
        <input
          ref={input}
          type="file"
          hidden
          multiple
          accept={UPLOAD_ACCEPT}
          data-testid="images-upload"
          onChange={(event) => {
            const files = [...(event.target.files ?? [])];
            event.target.value = "";
            void upload(files);
          }}
        />
        <Button
          size="sm"
          variant="secondary"
          disabled={room === 0}
          onClick={() => setPicking(true)}
        >
          Add
        </Button>
      </div>
      {images.length === 0 ? (
        <p className="pages-drop">
          {uploading ? "Uploading images…" : "Drop images or videos here"}
        </p>
      ) : (
        <ul className="pages-tiles">
          {images.map((image, index) => (
            <li key={`${image.assetId}:${index}`} className="pages-tile">
              <AssetThumb asset={byId.get(image.assetId)} />
              <span className="pages-row">
                <Button
                  size="sm"
                  variant="ghost"
                  disabled={index === 0}
                  onClick={() =>
                    props.onChange(moveEntry(images, index, index - 1))
                  }
                >
                  Move left
                </Button>
                <Button
                  size="sm"
                  variant="ghost"
                  disabled={index === images.length - 1}
                  onClick={() =>
                    props.onChange(moveEntry(images, index, index + 1))
                  }
                >
                  Move right
                </Button>
                <Button
                  size="sm"
                  variant="ghost"
                  onClick={() =>
                    props.onChange(images.filter((_, i) => i !== index))
                  }
                >
                  Remove
                </Button>
                <Button
                  size="sm"
                  variant="ghost"
                  data-edit-image={index}
                  onClick={() => setEditing(index)}
                >
                  Edit image
                </Button>
              </span>
            </li>
          ))}
        </ul>
      )}
      {editing !== null && images[editing] && (
        <ImageEditor
          image={images[editing]}
          asset={byId.get(images[editing].assetId)}
          onClose={() => setEditing(null)}
          onApply={(image) => {
            props.onChange(images.map((x, i) => (i === editing ? image : x)));
            setEditing(null);
          }}
        />
      )}
      {picking && (
        <AssetPicker
          assets={assets}
          taken={new Set(images.map((i) => i.assetId))}
          room={room}
          videos
          onClose={() => setPicking(false)}
          onPick={(picked) => {
            setPicking(false);
            props.onChange([
              ...images,
              ...picked
                .slice(0, room)
                .map((asset) => imageFor(asset, props.stores)),
            ]);
          }}
        />
      )}
    </div>
  );
}
