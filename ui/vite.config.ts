import { defineConfig } from "vitest/config";
import react from "@vitejs/plugin-react";

// The desktop host serves dist/ from its own scheme: one page, one script, one
// style sheet, all under absolute paths. Port 1420 is the development page.
export default defineConfig({
  plugins: [react()],
  base: "/",
  server: { port: 1420, strictPort: true },
  build: {
    outDir: "dist",
    emptyOutDir: true,
    assetsInlineLimit: 0,
    modulePreload: { polyfill: false },
    target: "es2022",
  },
  test: {
    environment: "node",
    include: ["src/**/*.test.ts"],
  },
});
