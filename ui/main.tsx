import { StrictMode } from "react";
import { createRoot } from "react-dom/client";
import { invoke, isStartAtLoginEnabled, listen, openAudioFile, setStartAtLogin } from "./backend/instance";
import { AppShell } from "./shell/AppShell";
import { mirrorVisibility } from "./shell/visibilityAttribute";
import { openDurableStorage } from "./storage/durableStorage";
import "./styles/index.css";

function pageLocalStorage(): Storage | null {
  try {
    return window.localStorage;
  } catch (err) {
    console.error("The page has no local storage:", err);
    return null;
  }
}

// Before the first render: a page started in a hidden window must never run its
// endless animations.
mirrorVisibility();

const mount = document.getElementById("root");
if (mount === null) throw new Error('The page document has no element with id "root"');
const root = createRoot(mount);

// The stored values come first: the shell reads them once, as it starts.
void openDurableStorage(invoke, pageLocalStorage()).then((storage) => {
  root.render(
    <StrictMode>
      <AppShell
        backend={{ invoke, listen, openAudioFile, isStartAtLoginEnabled, setStartAtLogin }}
        storage={storage}
      />
    </StrictMode>,
  );
});
