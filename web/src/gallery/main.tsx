import { StrictMode } from "react";
import { createRoot } from "react-dom/client";
import "../kit/kit.css";
import "./gallery.css";
import { Gallery } from "./Gallery";

const container = document.getElementById("root");
if (container) {
  createRoot(container).render(
    <StrictMode>
      <Gallery />
    </StrictMode>,
  );
}
