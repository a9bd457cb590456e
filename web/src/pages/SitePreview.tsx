import { useEffect, useMemo, useRef, useState } from "react";
import { openExternal } from "../errors/openExternal";
import { Button } from "../kit/Button";
import type { UiProject } from "../store/uiStore";
import type { SiteState } from "./siteSaving";
import { hasSomeText, type SiteAsset } from "./sitePublishing";
import {
  PREVIEW_READY_TIMEOUT_MS,
  isReadyMessage,
  postDraft,
  previewAddress,
  previewDraft,
  readSelectMessage,
  type PreviewFrame,
  type SelectRequest,
} from "./sitePreview";

export interface SitePreviewProps {
  project: UiProject;
  state: SiteState;
  host: string | null;
  token: string | null;
  defaults: { appStoreUrl?: string; playStoreUrl?: string };
  assets: readonly SiteAsset[];
  primaryLocale: string;
  siteLocales: readonly string[];
  locale: string;
  onSelect: (request: SelectRequest) => void;
}

/** The page service's preview of the unsaved draft, fed by window messages. */
export function SitePreview(props: SitePreviewProps) {
  const { state, host, token, locale } = props;
  const frameRef = useRef<HTMLIFrameElement>(null);
  const [width, setWidth] = useState(1280);
  const [editing, setEditing] = useState(true);
  const [failed, setFailed] = useState(false);
  const [attempt, setAttempt] = useState(0);
  const address = previewAddress(host, token, locale, hasSomeText(state));
  const origin = address ? new URL(address).origin : null;
  const draft = useMemo(
    () =>
      previewDraft({
        state,
        project: props.project,
        assets: new Map(props.assets.map((a) => [a.assetId, a])),
        defaults: props.defaults,
        primaryLocale: props.primaryLocale,
        siteLocales: props.siteLocales,
        locale,
      }),
    [
      state,
      props.project,
      props.defaults,
      props.assets,
      props.primaryLocale,
      props.siteLocales,
      locale,
    ],
  );
  const latest = useRef({ draft, editing, token, onSelect: props.onSelect });
  latest.current = { draft, editing, token, onSelect: props.onSelect };

  const frameInfo = (): PreviewFrame | null => {
    const target = frameRef.current?.contentWindow;
    if (!target || !origin || !latest.current.token) return null;
    return {
      window: target,
      origin,
      token: latest.current.token,
      editing: latest.current.editing,
    };
  };

  useEffect(() => {
    if (!origin) return;
    setFailed(false);
    const timer = setTimeout(() => setFailed(true), PREVIEW_READY_TIMEOUT_MS);
    const onMessage = (event: MessageEvent) => {
      const frame = frameInfo();
      if (!frame) return;
      if (isReadyMessage(event, frame)) {
        clearTimeout(timer);
        setFailed(false);
        postDraft(
          frameRef.current!.contentWindow!,
          frame,
          latest.current.draft,
        );
        return;
      }
      const request = readSelectMessage(event, frame);
      if (request) latest.current.onSelect(request);
    };
    window.addEventListener("message", onMessage);
    return () => {
      clearTimeout(timer);
      window.removeEventListener("message", onMessage);
    };
    // frameInfo reads the latest values through refs.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [address, origin, attempt]);

  useEffect(() => {
    const id = requestAnimationFrame(() => {
      const frame = frameInfo();
      if (frame) postDraft(frameRef.current!.contentWindow!, frame, draft);
    });
    return () => cancelAnimationFrame(id);
    // frameInfo reads the latest values through refs.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [draft, token, editing]);

  return (
    <div className="pages-preview">
      <div className="pages-row">
        <Button
          size="sm"
          variant={width === 1280 ? "secondary" : "ghost"}
          onClick={() => setWidth(1280)}
        >
          Computer
        </Button>
        <Button
          size="sm"
          variant={width === 390 ? "secondary" : "ghost"}
          onClick={() => setWidth(390)}
        >
          Phone
        </Button>
        <label>
          <input
            type="checkbox"
            checked={editing}
            onChange={(e) => setEditing(e.target.checked)}
          />{" "}
          Click anything in the preview to edit it.
        </label>
        <Button
          size="sm"
          variant="ghost"
          disabled={!address}
          onClick={() => address && void openExternal(address)}
        >
          Open in browser
        </Button>
      </div>
      {address ? (
        <div className="pages-frame">
          <iframe
            key={attempt}
            ref={frameRef}
            title="Website preview"
            src={address}
            style={{ width }}
          />
          {failed && (
            <div className="pages-overlay" role="alert">
              <p>The preview did not load</p>
              <Button size="sm" onClick={() => setAttempt((n) => n + 1)}>
                Retry
              </Button>
            </div>
          )}
        </div>
      ) : (
        <p className="pages-note">Write something to see it here</p>
      )}
    </div>
  );
}
