import { StrictMode } from "react";
import { createRoot } from "react-dom/client";
import { currentWindowLabel } from "./bridge/window";
import { FocusBarView } from "./views/focusbar/FocusBarView";
import { MainWindow } from "./views/MainWindow";
import "./styles/index.css";

// The view is chosen once, by the window's label; the address's query is not read.
const label = currentWindowLabel();
const root = document.getElementById("root");
if (root) {
  createRoot(root).render(<StrictMode>{label === "focusbar" ? <FocusBarView /> : <MainWindow />}</StrictMode>);
}
