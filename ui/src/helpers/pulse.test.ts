import { describe, expect, it } from "vitest";
import { pulseLow } from "./pulse";

describe("the session dot's pulse", () => {
  it("is full for one second of the session and at 35 % for the next", () => {
    const seconds = [0, 999, 1000, 1999, 2000, 3500, 3_600_000, 3_601_000];
    expect(seconds.map(pulseLow)).toEqual([false, false, true, true, false, true, false, true]);
  });
});
