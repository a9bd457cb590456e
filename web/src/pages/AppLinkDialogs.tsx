import { useEffect, useState } from "react";
import { failureMessage } from "../errors/failure";
import { Button, CopyButton } from "../kit/Button";
import { Dialog } from "../kit/Dialog";
import { commands } from "../native/commands";
import { AppIdentity } from "../store/identity";
import {
  ASSOCIATED_DOMAINS_KEY,
  LINK_PATH_PREFIX,
  intentFilterBlock,
  planAppLinkChange,
  type AppLinkFileKind,
  type PlannedAppLinkChange,
} from "./appLinkPatchers";

function Code({ text }: { text: string }) {
  return (
    <div className="pages-code">
      <pre>{text}</pre>
      <CopyButton text={text} />
    </div>
  );
}

export function SetUpAppLinksDialog(props: {
  host: string | null;
  teamId?: string;
  bundleId: string;
  androidPackage: string;
  onClose: () => void;
}) {
  const host = props.host ?? `your-app.${AppIdentity.domain}`;
  const domain = `applinks:${host}`;
  const expoIos = [
    `"bundleIdentifier": ${JSON.stringify(props.bundleId)},`,
    `"associatedDomains": [${JSON.stringify(domain)}]`,
  ].join("\n");
  const expoAndroid = JSON.stringify(
    {
      android: {
        package: props.androidPackage,
        intentFilters: [
          {
            action: "VIEW",
            autoVerify: true,
            data: [{ scheme: "https", host, pathPrefix: LINK_PATH_PREFIX }],
            category: ["BROWSABLE", "DEFAULT"],
          },
        ],
      },
    },
    null,
    2,
  );
  return (
    <Dialog
      title="Set up app links"
      onClose={props.onClose}
      footer={<Button onClick={props.onClose}>Done</Button>}
    >
      <h4>1. Fill in the IDs here and publish</h4>
      <p>Team ID and bundle ID for iPhone, package and SHA-256 for Android.</p>
      <h4>2. iPhone: Associated Domains</h4>
      <p>Xcode → target → Signing &amp; Capabilities → + Associated Domains</p>
      <Code text={domain} />
      <p>Expo: app.json</p>
      <Code text={`"ios": {\n${expoIos.replace(/^/gm, "  ")}\n}`} />
      <p>{`Team ${props.teamId?.trim() || "TEAMID"}`}</p>
      <h4>3. Android: intent filter</h4>
      <p>AndroidManifest.xml, inside your main activity</p>
      <Code text={intentFilterBlock(host, "", "  ")} />
      <p>Expo: app.json</p>
      <Code text={expoAndroid.slice(2, -2).replace(/^ {2}/gm, "")} />
      <h4>4. Share links like this</h4>
      <Code text={`https://${host}${LINK_PATH_PREFIX}/anything`} />
      <p>
        With the app installed, it opens the app with this link. Without it,
        people see this website. Typing the link into Safari does not open the
        app; tapping it in a message, email or ad does.
      </p>
      <p className="pages-note">{`Entitlement: ${ASSOCIATED_DOMAINS_KEY}`}</p>
    </Dialog>
  );
}

const BADGES: Record<PlannedAppLinkChange["status"] | "written", string> = {
  add: "Will add",
  written: "Changed",
  done: "Already set",
  skip: "Skipped",
};

export function InstallAppLinksDialog({
  root,
  host,
  onClose,
}: {
  root: string;
  host: string;
  onClose: () => void;
}) {
  const [plan, setPlan] = useState<PlannedAppLinkChange[] | null>(null);
  const [error, setError] = useState<string | null>(null);
  const [writing, setWriting] = useState(false);
  const [written, setWritten] = useState(false);

  useEffect(() => {
    let live = true;
    commands()
      .scanAppLinkFiles(root)
      .then((files) => {
        if (!live) return;
        setPlan(
          files.map((file) =>
            planAppLinkChange(
              {
                path: String(file.path),
                kind: String(file.kind) as AppLinkFileKind,
                content: String(file.content ?? ""),
              },
              host,
            ),
          ),
        );
      })
      .catch((failure: unknown) => live && setError(failureMessage(failure)));
    return () => {
      live = false;
    };
  }, [root, host]);

  const additions = (plan ?? []).filter((change) => change.status === "add");
  const apply = async () => {
    setWriting(true);
    setError(null);
    try {
      await commands().writeAppLinkFiles({
        root,
        files: additions.map((change) => ({
          path: change.path,
          content: change.status === "add" ? change.next : "",
        })),
      });
      setWritten(true);
    } catch (failure) {
      setError(failureMessage(failure));
    } finally {
      setWriting(false);
    }
  };

  return (
    <Dialog
      title="Install app links"
      dismissable={!writing}
      onClose={onClose}
      footer={
        written ? (
          <Button onClick={onClose}>Done</Button>
        ) : (
          <>
            <Button variant="secondary" disabled={writing} onClick={onClose}>
              Cancel
            </Button>
            <Button
              disabled={writing || additions.length === 0}
              onClick={() => void apply()}
            >
              {`Apply ${additions.length}`}
            </Button>
          </>
        )
      }
    >
      {plan === null && !error && <p>Looking in the app folder…</p>}
      {plan?.length === 0 && (
        <p role="alert">
          No app.json, .entitlements or AndroidManifest.xml found. Use Set up
          instead.
        </p>
      )}
      {plan && plan.length > 0 && (
        <>
          <ul className="pages-plan">
            {plan.map((change) => (
              <li key={change.path}>
                <code>{change.path}</code>
                <span className={`pages-badge is-${change.status}`}>
                  {
                    BADGES[
                      written && change.status === "add"
                        ? "written"
                        : change.status
                    ]
                  }
                </span>
                {change.status === "skip" && (
                  <p className="pages-note">{change.reason}</p>
                )}
              </li>
            ))}
          </ul>
          <p className="pages-note">{`Only adds the ${host} link. Nothing else in the files changes.`}</p>
        </>
      )}
      {written && <p>Files changed. Build the app again to use the links.</p>}
      {error && (
        <p role="alert" className="pages-warning">
          {error}
        </p>
      )}
    </Dialog>
  );
}
