// First: the scheduler of React takes the setImmediate it finds as it loads.
import "./helpers/immediate";
import { StrictMode, useEffect } from "react";
import { createRoot } from "react-dom/client";
import { currentWindowLabel, reportFirstFrame } from "./bridge/window";
import { FocusBarView } from "./views/focusbar/FocusBarView";
import { MainWindow } from "./views/MainWindow";
import "./styles/index.css";

// The view is chosen once, by the window's label; the address's query is not read.
const label = currentWindowLabel();
const root = document.getElementById("root");

function FirstFrame() {
  useEffect(() => reportFirstFrame(), []);
  return null;
}

if (root) {
  createRoot(root).render(
    <StrictMode>
      {label === "focusbar" ? <FocusBarView /> : <MainWindow />}
      <FirstFrame />
    </StrictMode>,
  );
}
