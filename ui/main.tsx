import { StrictMode } from "react";
import { createRoot } from "react-dom/client";
import { App } from "./session/App";
import { forwardConsoleToLog } from "./workspace/diagnostics";

// Read by the benchmark and the end-to-end tests: the moment the page's first script ran.
(window as unknown as { __qfFirstScriptAt?: number }).__qfFirstScriptAt = Date.now();

// SEAM (page environment): routeExternalLinks() runs here first, before the console forwarding.
forwardConsoleToLog(console, window);

const root = document.getElementById("root");
if (!root) throw new Error("desktop: #root is missing from index.html");
createRoot(root).render(
  <StrictMode>
    <App />
  </StrictMode>,
);
