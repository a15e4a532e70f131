/**
 * Reads the custom field's text as whole seconds: an optional sign and the
 * leading digits, whatever follows ignored, so "12.7" is 12. Null when there is
 * no digit to read (an empty field, or a sign on its own). No bounds: 0 and
 * negative thresholds are the user's to choose.
 */
export function parseCustomThreshold(text: string): number | null {
  const match = /^\s*([+-]?\d+)/.exec(text);
  if (!match?.[1]) return null;
  const seconds = Number.parseInt(match[1], 10);
  // "-0" would otherwise become a negative zero and show as "0" anyway.
  return seconds === 0 ? 0 : seconds;
}
