import { StrictMode } from "react";
import { createRoot } from "react-dom/client";
import { invoke, isStartAtLoginEnabled, listen, openAudioFile, setStartAtLogin } from "./backend/instance";
import { AppShell } from "./shell/AppShell";
import { mirrorVisibility } from "./shell/visibilityAttribute";
import "./styles/index.css";

// Before the first render: a page started in a hidden window must never run its
// endless animations.
mirrorVisibility();

const mount = document.getElementById("root");
if (mount === null) throw new Error('The page document has no element with id "root"');

createRoot(mount).render(
  <StrictMode>
    <AppShell backend={{ invoke, listen, openAudioFile, isStartAtLoginEnabled, setStartAtLogin }} />
  </StrictMode>,
);
