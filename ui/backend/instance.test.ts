import { describe, expect, it } from "vitest";
import * as defaultClient from "./instance";

describe("the page's shared client", () => {
  it("rejects calls clearly where the page runs outside the program", async () => {
    await expect(defaultClient.invoke("get_idle_time")).rejects.toThrow(/^Bonko backend unavailable: /);
    await expect(defaultClient.listen("slap", () => undefined)).rejects.toThrow(/^Bonko backend unavailable: /);
  });

  it("is not exposed on the global object: nothing outside the page's modules reaches it", () => {
    expect("__bonkoBackend" in globalThis).toBe(false);
  });
});
