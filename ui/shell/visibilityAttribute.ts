/** What `mirrorVisibility` needs of a document; a real one, or a stand-in under test. */
export interface VisibilitySource {
  readonly visibilityState: DocumentVisibilityState;
  readonly documentElement: Pick<Element, "setAttribute">;
  addEventListener(type: "visibilitychange", listener: () => void): void;
  removeEventListener(type: "visibilitychange", listener: () => void): void;
}

export const VISIBILITY_ATTRIBUTE = "data-visibility";

/**
 * Keeps the page's visibility ("visible" or "hidden") on the root element, where
 * the style sheet pauses the endless animations of a page nobody can see. The
 * engine draws no frames for a hidden page, but left running, an animation goes
 * on ticking for whoever asks for the page's styles (and runs on where the
 * engine keeps a hidden page drawing); paused, it stands still and picks up
 * where it stopped once shown. Answers the function that stops the mirroring.
 */
export function mirrorVisibility(source: VisibilitySource = document): () => void {
  const mirror = () => {
    source.documentElement.setAttribute(VISIBILITY_ATTRIBUTE, source.visibilityState);
  };
  mirror();
  source.addEventListener("visibilitychange", mirror);
  return () => {
    source.removeEventListener("visibilitychange", mirror);
  };
}
