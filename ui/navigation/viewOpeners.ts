/** Marks the control that opens a view, so that going back can find it again. */
export const OPENER_ATTRIBUTE = "data-opener";

export const SETTINGS_OPENER = "settings";

/** Each tile opens the chart at its own series, and is the one to return to. */
export const historyOpener = (series: string): string => `history-${series}`;

/** The attribute that marks `opener`, to spread onto its control. */
export const openerProps = (opener: string): Record<string, string> => ({ [OPENER_ATTRIBUTE]: opener });
