// The page's one client, over the program's web channel. Only the page's entry
// point imports it and hands it down; components and hooks take a
// `PageBackend` (./client), so tests can give them a fake and nothing else
// reaches the bridge.

import { connectWebChannel } from "./channel";
import { createBackend } from "./client";

const backend = createBackend(() => connectWebChannel());

export const { invoke, listen, callRaw, requestRaw, openAudioFile, isStartAtLoginEnabled, setStartAtLogin } = backend;
