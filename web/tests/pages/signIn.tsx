// The sign-in view on its own, against the demonstration back end, for the browser test.
import { StrictMode } from "react";
import { createRoot } from "react-dom/client";
import "../../src/kit/kit.css";
import { SignInView } from "../../src/auth/SignInView";
import { useUiStore } from "../../src/store/uiStore";

function Page() {
  const user = useUiStore((s) => s.user);
  if (!user) return <SignInView />;
  return <p role="status">Signed in as {String(user.displayName)}</p>;
}

createRoot(document.getElementById("root")!).render(
  <StrictMode>
    <Page />
  </StrictMode>,
);
