// The update notice on its own, as inside the application (./updateBridge), for the browser test
// of what its Hide keeps across a reload.
import "./updateBridge";
import { StrictMode } from "react";
import { createRoot } from "react-dom/client";
import "../../src/kit/kit.css";
import "../../src/frame/frame.css";
import { UpdateNotice } from "../../src/frame/UpdateNotice";

createRoot(document.getElementById("root")!).render(
  <StrictMode>
    <UpdateNotice />
  </StrictMode>,
);
