import { ChevronLeft } from "lucide-react";
import { useState } from "react";
import { CHART_SERIES, type ChartSeries, seriesTotalText } from "./chartBars";
import { DayChart } from "./DayChart";
import type { DayStat } from "./dayHistory";

export interface HistoryViewProps {
  /** Oldest first; the last is today. */
  days: readonly DayStat[];
  /** The series shown first: the one of the tile that opened the view. */
  initialSeries: ChartSeries;
  onBack: () => void;
}

/** The last days as a bar chart, one series at a time. */
export function HistoryView({ days, initialSeries, onBack }: HistoryViewProps) {
  const [series, setSeries] = useState(initialSeries);
  const seriesLabel = CHART_SERIES.find(({ id }) => id === series)?.label ?? "";

  return (
    <section className="history-view glass-panel" aria-label="History">
      <header className="history-view__header">
        <div>
          <h1 className="history-view__title gradient-text" tabIndex={-1}>
            History
          </h1>
          <p className="history-view__subtitle">Last {days.length} days</p>
        </div>
        <button type="button" className="history-view__back" aria-label="Back" onClick={onBack}>
          <ChevronLeft size={16} aria-hidden="true" />
        </button>
      </header>

      <div className="history-view__series" role="group" aria-label="Show">
        {CHART_SERIES.map(({ id, label }) => (
          <button
            key={id}
            type="button"
            className={`history-view__series-button${id === series ? " history-view__series-button--on" : ""}`}
            aria-pressed={id === series}
            onClick={() => {
              setSeries(id);
            }}
          >
            {label}
          </button>
        ))}
      </div>

      <div className="history-view__card premium-card">
        <p className="history-view__total">{seriesTotalText(series, days)}</p>
        <DayChart days={days} series={series} label={`${seriesLabel} per day`} />
      </div>
    </section>
  );
}
