import { Zap } from "lucide-react";

/** Drawn while the page starts; usually unseen, as the window is still hidden. */
export function SplashScreen() {
  return (
    <div className="splash" role="status" aria-label="Bonko is starting">
      <div className="splash__emblem">
        <div className="splash__glow" />
        <Zap className="splash__bolt" fill="currentColor" strokeWidth={1.5} />
      </div>
      <h1 className="splash__title">BONKO!</h1>
      <div className="splash__dots" aria-hidden="true">
        <span className="splash__dot" />
        <span className="splash__dot" />
        <span className="splash__dot" />
      </div>
    </div>
  );
}
