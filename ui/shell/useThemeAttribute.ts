import { useEffect } from "react";

/**
 * Puts the theme on both `html` and `body`: the custom properties hang off the
 * root, while the body's own background gradients are chosen by its attribute.
 */
export function useThemeAttribute(theme: string): void {
  useEffect(() => {
    document.documentElement.setAttribute("data-theme", theme);
    document.body.setAttribute("data-theme", theme);
  }, [theme]);
}
