import { useEffect, useState, type MouseEvent, type ReactNode } from "react";
import { failureMessage } from "../errors/failure";
import { openExternal } from "../errors/openExternal";
import { systemWords } from "../shared/ui/systemWords";
import { Button } from "../kit/Button";
import { hasNativeBridge } from "../native/bridge";
import { invokeCommand } from "../native/invoke";
import { AppIdentity } from "../store/identity";
import { uiStore } from "../store/uiStore";
import { authGateway, type AuthProvider, type SignedInUser } from "./authGateway";
import { AppleLogo, GitHubLogo, GoogleLogo } from "./providerLogos";
import "./auth.css";

/** How long the first user check may keep the buttons disabled (the keyring may be asking). */
export const KEYCHAIN_WAIT_MS = 4_000;
export const KEYCHAIN_NOTE = `Waiting for ${systemWords.keyring} access. Allow it in the ${systemWords.system} prompt or sign in.`;
export const TAGLINE = "Your app's store presence, in one place.";
export const FEATURES = [
  "Screenshots and 3D mockups",
  "AI logo and splash",
  "AI texts in any language",
  "Publish to both stores",
  "Privacy and terms pages",
  "Apple and Google Ads",
] as const;

const PROVIDERS: { id: AuthProvider; label: string; logo: ReactNode }[] = [
  { id: "apple", label: "Continue with Apple", logo: <AppleLogo /> },
  { id: "google", label: "Continue with Google", logo: <GoogleLogo /> },
  { id: "github", label: "Continue with GitHub", logo: <GitHubLogo /> },
];

/** Signs the user in once: a second report of the same user (the current-user check and the sign-in event both answer) would send the window from the resumed project back to the list. */
const putUser = (user: SignedInUser) => {
  const state = uiStore.getState();
  if (state.user?.id === user.id && state.view !== "auth") return;
  state.setUser(user);
};

/** A press on the strip moves the window and a double click maximises it, as a title bar would. */
function startWindowDrag(e: MouseEvent) {
  if (e.button !== 0 || !hasNativeBridge()) return;
  const command = e.detail === 2 ? "plugin:window|internal_toggle_maximize" : "plugin:window|start_dragging";
  void invokeCommand(command).catch(() => {});
}

/** Shown whenever nobody is signed in: three providers, each opening the system browser. */
export function SignInView() {
  const [checking, setChecking] = useState(true);
  const [waitedLong, setWaitedLong] = useState(false);
  const [busy, setBusy] = useState<AuthProvider | null>(null);
  const [error, setError] = useState<string | null>(null);

  useEffect(() => {
    let live = true;
    const timer = setTimeout(() => live && setWaitedLong(true), KEYCHAIN_WAIT_MS);
    authGateway
      .getCurrentUser()
      .then((user) => {
        if (user && live) putUser(user);
      })
      .catch((e: unknown) => live && setError(failureMessage(e)))
      .finally(() => {
        clearTimeout(timer);
        if (live) setChecking(false);
      });
    const stop = authGateway.listen(
      (user) => {
        setBusy(null);
        setError(null);
        putUser(user);
      },
      (e) => {
        setBusy(null);
        setError(failureMessage(e));
      },
    );
    return () => {
      live = false;
      clearTimeout(timer);
      stop();
    };
  }, []);

  const signIn = async (provider: AuthProvider) => {
    setBusy(provider);
    setError(null);
    try {
      await authGateway.signIn(provider);
      const user = await authGateway.getCurrentUser();
      if (user) putUser(user);
    } catch (e) {
      setError(failureMessage(e));
    } finally {
      setBusy(null);
    }
  };

  const locked = checking && !waitedLong;
  return (
    <main className="tv-signin">
      <div className="tv-signin-drag" data-drag-region="" onMouseDown={startWindowDrag} />
      <section className="tv-signin-form">
        <div className="tv-signin-card">
          <h1>Sign in</h1>
          <div className="tv-signin-providers">
            {PROVIDERS.map((p) => (
              <Button
                key={p.id}
                variant="secondary"
                size="lg"
                loading={busy === p.id}
                disabled={locked || (busy !== null && busy !== p.id)}
                onClick={() => void signIn(p.id)}
              >
                {p.logo}
                {p.label}
              </Button>
            ))}
          </div>
          {error && (
            <p role="alert" className="tv-signin-error">
              {error}
            </p>
          )}
          {checking && waitedLong && <p className="tv-signin-note">{KEYCHAIN_NOTE}</p>}
          <p className="tv-signin-legal">
            By continuing you agree to the{" "}
            <a href={`${AppIdentity.siteUrl}/terms`} onClick={openLink}>
              Terms
            </a>{" "}
            and{" "}
            <a href={`${AppIdentity.siteUrl}/privacy`} onClick={openLink}>
              Privacy Policy
            </a>
            .
          </p>
        </div>
      </section>
      <section className="tv-signin-hero" aria-label={AppIdentity.name}>
        <h2>{AppIdentity.name}</h2>
        <p className="tv-signin-tagline">{TAGLINE}</p>
        <ul>
          {FEATURES.map((f) => (
            <li key={f}>{f}</li>
          ))}
        </ul>
      </section>
    </main>
  );
}

function openLink(e: MouseEvent<HTMLAnchorElement>) {
  e.preventDefault();
  void openExternal(e.currentTarget.href);
}

export default SignInView;
