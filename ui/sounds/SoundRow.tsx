import { CircleCheck, Pause, Play, Trash2 } from "lucide-react";
import type { SoundEntry } from "./soundCatalogue";

export interface SoundRowProps {
  sound: SoundEntry;
  isActive: boolean;
  isPreviewing: boolean;
  canDelete: boolean;
  onPreview: () => void;
  onSelect: () => void;
  onDelete: () => void;
}

export function SoundRow({ sound, isActive, isPreviewing, canDelete, onPreview, onSelect, onDelete }: SoundRowProps) {
  const PreviewIcon = isPreviewing ? Pause : Play;
  return (
    <li
      className={`sound-row${isActive ? " sound-row--active" : ""}`}
      data-sound-id={sound.id}
      aria-current={isActive ? "true" : undefined}
    >
      <div className="sound-row__main">
        <button
          type="button"
          className="sound-row__preview"
          aria-label={`${isPreviewing ? "Pause" : "Play"} ${sound.name}`}
          onClick={onPreview}
        >
          <PreviewIcon size={18} fill="currentColor" aria-hidden="true" />
        </button>
        <div className="sound-row__text">
          <p className="sound-row__name">{sound.name}</p>
          <p className="sound-row__desc">{sound.desc}</p>
        </div>
      </div>
      {isActive ? (
        <span className="sound-row__badge">
          <span className="sound-row__dot" aria-hidden="true" />
          Active
        </span>
      ) : (
        <div className="sound-row__actions">
          <button
            type="button"
            className="sound-row__action sound-row__action--select"
            aria-label={`Select ${sound.name}`}
            onClick={onSelect}
          >
            <CircleCheck size={18} aria-hidden="true" />
          </button>
          {canDelete && (
            <button
              type="button"
              className="sound-row__action sound-row__action--delete"
              aria-label={`Delete ${sound.name}`}
              onClick={onDelete}
            >
              <Trash2 size={18} aria-hidden="true" />
            </button>
          )}
        </div>
      )}
    </li>
  );
}
