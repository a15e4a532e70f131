import { useEffect, useState } from "react";

// The desktop asks for more contrast (prefers-contrast: more) or imposes its
// own colours (Windows' high-contrast themes: forced-colors: active).
const SYSTEM_CONTRAST_QUERIES = ["(prefers-contrast: more)", "(forced-colors: active)"];

const queries = (): MediaQueryList[] =>
  typeof window.matchMedia === "function" ? SYSTEM_CONTRAST_QUERIES.map((query) => window.matchMedia(query)) : [];

/** Whether the desktop asks for the higher-contrast look, followed as it changes. */
export function useSystemContrast(): boolean {
  const [isAsked, setIsAsked] = useState(() => queries().some((list) => list.matches));
  useEffect(() => {
    const lists = queries();
    const follow = () => {
      setIsAsked(lists.some((list) => list.matches));
    };
    follow();
    for (const list of lists) list.addEventListener("change", follow);
    return () => {
      for (const list of lists) list.removeEventListener("change", follow);
    };
  }, []);
  return isAsked;
}
