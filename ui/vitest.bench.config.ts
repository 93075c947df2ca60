import { defineConfig } from "vitest/config";

// The page's figures with many tasks, by hand only: `npm run bench`.
export default defineConfig({
  test: {
    environment: "node",
    include: ["e2e/**/*.bench.ts"],
    testTimeout: 600_000,
    hookTimeout: 600_000,
    fileParallelism: false,
  },
});
