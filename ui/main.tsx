import { StrictMode } from "react";
import { createRoot } from "react-dom/client";
import { App } from "./session/App";

// Read by the benchmark and the end-to-end tests: the moment the page's first script ran.
(window as unknown as { __qfFirstScriptAt?: number }).__qfFirstScriptAt = Date.now();

const root = document.getElementById("root");
if (root) {
  createRoot(root).render(
    <StrictMode>
      <App />
    </StrictMode>,
  );
}
