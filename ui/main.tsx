import { StrictMode } from "react";
import { createRoot } from "react-dom/client";
import { App } from "./App";
import "./app.css";

const mount = document.getElementById("root");
if (mount === null) throw new Error('The page document has no element with id "root"');

createRoot(mount).render(
  <StrictMode>
    <App />
  </StrictMode>,
);
