import { StrictMode } from "react";
import { createRoot } from "react-dom/client";
import { invoke, isStartAtLoginEnabled, listen, openAudioFile, setStartAtLogin } from "./backend/instance";
import { PAUSE_END_KEY } from "./pause/pauseState";
import { STORAGE_KEYS } from "./preferences/storedPreferences";
import { AppShell } from "./shell/AppShell";
import { mirrorVisibility } from "./shell/visibilityAttribute";
import { STATISTICS_KEYS } from "./stats/storedStatistics";
import { openDurableStorage } from "./storage/durableStorage";
import "./styles/index.css";

// The keys whose values the page reads back; a kept-aside damaged copy is not one.
const OWNED_KEYS = new Set<string>([
  ...Object.values(STORAGE_KEYS),
  STATISTICS_KEYS.history,
  STATISTICS_KEYS.nagsTotal,
  PAUSE_END_KEY,
]);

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
void openDurableStorage(invoke, pageLocalStorage(), OWNED_KEYS).then((storage) => {
  root.render(
    <StrictMode>
      <AppShell
        backend={{ invoke, listen, openAudioFile, isStartAtLoginEnabled, setStartAtLogin }}
        storage={storage}
      />
    </StrictMode>,
  );
});
