import { defineConfig } from "vitest/config";

// Browser tests: the built page in Debian's Chromium, its bridge on the real core.
export default defineConfig({
  test: {
    environment: "node",
    include: ["e2e/**/*.e2e.ts"],
    testTimeout: 60_000,
    hookTimeout: 60_000,
    fileParallelism: false,
  },
});
