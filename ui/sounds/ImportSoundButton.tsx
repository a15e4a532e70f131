import { Upload } from "lucide-react";

export interface ImportSoundButtonProps {
  onImport: () => void;
}

export function ImportSoundButton({ onImport }: ImportSoundButtonProps) {
  return (
    <button type="button" className="sound-import" onClick={onImport}>
      <span className="sound-import__icon-box" aria-hidden="true">
        <Upload size={24} />
      </span>
      <span className="sound-import__text">
        <span className="sound-import__title">Import Customs</span>
        <span className="sound-import__formats">Support MP3, WAV, M4A</span>
      </span>
    </button>
  );
}
