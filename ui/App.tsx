import { useEffect, useState } from "react";
import { invoke } from "./backend";

const SPLASH_MS = 1200;
const IDLE_POLL_MS = 1000;

/** Stand-in page: proves the bridge end to end until the real views land. */
export function App() {
  const [isReady, setIsReady] = useState(false);
  const [idleSeconds, setIdleSeconds] = useState(0);

  useEffect(() => {
    const timer = setInterval(() => {
      invoke("get_idle_time").then(setIdleSeconds, (err: unknown) => {
        console.error("Failed to fetch idle time:", err);
      });
    }, IDLE_POLL_MS);
    return () => {
      clearInterval(timer);
    };
  }, []);

  useEffect(() => {
    // The window starts hidden; it is first shown once there is a view to see.
    const timer = setTimeout(() => {
      setIsReady(true);
      invoke("show_main_window").catch((err: unknown) => {
        console.error("Failed to show the main window:", err);
      });
    }, SPLASH_MS);
    return () => {
      clearTimeout(timer);
    };
  }, []);

  if (!isReady) {
    return <div className="splash">Bonko</div>;
  }
  return (
    <main className="placeholder">
      <h1>Bonko</h1>
      <p>Idle: {idleSeconds} s</p>
    </main>
  );
}
