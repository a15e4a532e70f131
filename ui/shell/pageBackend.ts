import type { Backend } from "../backend";

/** The part of the backend client the page's shell and loop use; tests hand in a fake. */
export type PageBackend = Pick<
  Backend,
  "invoke" | "listen" | "openAudioFile" | "isStartAtLoginEnabled" | "setStartAtLogin"
>;
