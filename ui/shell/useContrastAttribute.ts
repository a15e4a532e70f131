import { useEffect } from "react";

/**
 * `data-contrast="more"` on the root chooses the higher-contrast look; the
 * style sheets key on the attribute alone, whoever asked for it.
 */
export function useContrastAttribute(isHigherContrast: boolean): void {
  useEffect(() => {
    if (isHigherContrast) document.documentElement.setAttribute("data-contrast", "more");
    else document.documentElement.removeAttribute("data-contrast");
  }, [isHigherContrast]);
}
