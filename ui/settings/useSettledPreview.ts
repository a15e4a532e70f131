import { useCallback, useEffect, useRef } from "react";

/** How long a value changed without a pointer or key (a screen reader, say) must stay put. */
export const PREVIEW_SETTLE_MS = 400;

/**
 * Plays `preview` once a slider is let go, not on each step: at the pointer's or
 * the key's release after a change (a held key's steps make one), or when
 * changes made otherwise (a screen reader's) have settled.
 */
export function useSettledPreview(preview: () => void) {
  const isDragging = useRef(false);
  const isChanged = useRef(false);
  const settle = useRef<ReturnType<typeof setTimeout> | undefined>(undefined);
  const latestPreview = useRef(preview);
  useEffect(() => {
    latestPreview.current = preview;
  });

  const play = useCallback(() => {
    clearTimeout(settle.current);
    if (!isChanged.current) return;
    isChanged.current = false;
    latestPreview.current();
  }, []);

  useEffect(
    () => () => {
      clearTimeout(settle.current);
    },
    [],
  );

  return {
    changed: useCallback(() => {
      isChanged.current = true;
      clearTimeout(settle.current);
      if (!isDragging.current) settle.current = setTimeout(play, PREVIEW_SETTLE_MS);
    }, [play]),
    grabbed: useCallback(() => {
      isDragging.current = true;
      clearTimeout(settle.current);
    }, []),
    released: useCallback(() => {
      isDragging.current = false;
      play();
    }, [play]),
  };
}
