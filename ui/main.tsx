import { StrictMode } from "react";
import { createRoot } from "react-dom/client";
import { PartGuard } from "./dialogs/PartGuard";
import { App } from "./session/App";
import { routeExternalLinks } from "./session/externalLinks";
import { forwardConsoleToLog } from "./workspace/diagnostics";
import "./themes/themeTokens.css";
import "./themes/themeVariables.css";

// Read by the benchmark and the end-to-end tests: the moment the page's first script ran.
(window as unknown as { __qfFirstScriptAt?: number }).__qfFirstScriptAt = Date.now();

// Links first: a click on an outside link must never navigate the web view away from the page.
routeExternalLinks(document);
forwardConsoleToLog(console, window);

const root = document.getElementById("root");
if (!root) throw new Error("desktop: #root is missing from index.html");
createRoot(root).render(
  <StrictMode>
    <PartGuard part="The window">
      <App />
    </PartGuard>
  </StrictMode>,
);
