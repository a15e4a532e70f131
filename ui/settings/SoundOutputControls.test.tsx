// @vitest-environment happy-dom
import { act, cleanup, fireEvent, render, screen } from "@testing-library/react";
import { useState } from "react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { OUTPUTS_CHANGED_EVENT } from "../backend/contract";
import type { OutputChoice } from "../preferences/storedPreferences";
import { elapse } from "../testing/elapse";
import { fakeBackend } from "../testing/fakeBackend";
import { SoundOutputControls } from "./SoundOutputControls";
import { PREVIEW_SETTLE_MS } from "./useSettledPreview";

beforeEach(() => {
  vi.useFakeTimers();
});
afterEach(() => {
  cleanup();
  vi.useRealTimers();
});

const desk = { id: "alsa_output.pci.analog-stereo", name: "Built-in Audio" };
const usb = { id: "alsa_output.usb-Headset.analog-stereo", name: "Headset" };

async function show(start: { volume?: number; output?: OutputChoice } = {}) {
  const fake = fakeBackend();
  fake.answers.outputs = [desk];
  const onPreview = vi.fn();
  const seen = { volumes: [] as number[], outputs: [] as OutputChoice[] };
  function Harness() {
    const [volume, setVolume] = useState(start.volume ?? 100);
    const [output, setOutput] = useState<OutputChoice>(start.output ?? { id: "", name: "" });
    return (
      <SoundOutputControls
        backend={fake.backend}
        volume={volume}
        setVolume={(next) => {
          seen.volumes.push(next);
          setVolume(next);
        }}
        output={output}
        setOutput={(next) => {
          seen.outputs.push(next);
          setOutput(next);
        }}
        onPreview={onPreview}
      />
    );
  }
  render(<Harness />);
  await elapse(0);
  return { fake, onPreview, seen };
}

const slider = () => screen.getByRole<HTMLInputElement>("slider", { name: "Volume" });
const outputBox = () => screen.getByRole<HTMLSelectElement>("combobox", { name: "Output" });
const offered = () => Array.from(outputBox().options).map((option) => option.textContent);

describe("volume slider", () => {
  it("previews once when a drag over many steps is let go", async () => {
    const { onPreview, seen } = await show();
    fireEvent.pointerDown(slider());
    for (const value of ["90", "70", "50"]) fireEvent.change(slider(), { target: { value } });
    await elapse(PREVIEW_SETTLE_MS * 3);
    expect(onPreview).not.toHaveBeenCalled();
    fireEvent.pointerUp(slider());
    expect(onPreview).toHaveBeenCalledTimes(1);
    expect(seen.volumes).toStrictEqual([90, 70, 50]);
    expect(slider().getAttribute("aria-valuetext")).toBe("50%");
    await elapse(PREVIEW_SETTLE_MS * 3);
    expect(onPreview).toHaveBeenCalledTimes(1);
  });

  it("previews once a held key is released, and not for a key that changed nothing", async () => {
    const { onPreview } = await show({ volume: 40 });
    for (const value of ["39", "38", "37"]) {
      fireEvent.keyDown(slider(), { key: "ArrowLeft" });
      fireEvent.change(slider(), { target: { value } });
    }
    fireEvent.keyUp(slider(), { key: "ArrowLeft" });
    expect(onPreview).toHaveBeenCalledTimes(1);
    fireEvent.keyUp(slider(), { key: "Tab" });
    await elapse(PREVIEW_SETTLE_MS * 2);
    expect(onPreview).toHaveBeenCalledTimes(1);
  });

  it("previews after a short settle when the value is set without pointer or key", async () => {
    const { onPreview } = await show();
    fireEvent.change(slider(), { target: { value: "60" } });
    await elapse(PREVIEW_SETTLE_MS / 2);
    fireEvent.change(slider(), { target: { value: "55" } });
    await elapse(PREVIEW_SETTLE_MS - 1);
    expect(onPreview).not.toHaveBeenCalled();
    await elapse(1);
    expect(onPreview).toHaveBeenCalledTimes(1);
  });

  it("goes down to silence", async () => {
    const { seen } = await show();
    fireEvent.change(slider(), { target: { value: "0" } });
    expect(seen.volumes).toStrictEqual([0]);
    expect(slider().getAttribute("aria-valuetext")).toBe("0%");
  });
});

describe("output choice", () => {
  it("lists the devices present and follows them as they come and go", async () => {
    const { fake } = await show();
    expect(offered()).toStrictEqual(["System default", "Built-in Audio"]);
    act(() => {
      fake.emit(OUTPUTS_CHANGED_EVENT, [desk, usb]);
    });
    expect(offered()).toStrictEqual(["System default", "Built-in Audio", "Headset"]);
    act(() => {
      fake.emit(OUTPUTS_CHANGED_EVENT, [usb]);
    });
    expect(offered()).toStrictEqual(["System default", "Headset"]);
  });

  it("keeps a chosen device that is away, shown as not connected, until another is chosen", async () => {
    const { fake, seen } = await show({ output: { id: usb.id, name: "Headset" } });
    expect(offered()).toStrictEqual(["System default", "Built-in Audio", "Headset (not connected)"]);
    expect(outputBox().value).toBe(usb.id);
    act(() => {
      fake.emit(OUTPUTS_CHANGED_EVENT, [desk, usb]);
    });
    expect(offered()).toStrictEqual(["System default", "Built-in Audio", "Headset"]);

    fireEvent.change(outputBox(), { target: { value: desk.id } });
    fireEvent.change(outputBox(), { target: { value: "" } });
    expect(seen.outputs).toStrictEqual([desk, { id: "", name: "" }]);
  });

  it("offers the default alone when the devices cannot be listed", async () => {
    const fake = fakeBackend();
    fake.answers.other = new Error("bridge not ready");
    const error = vi.spyOn(console, "error").mockImplementation(() => undefined);
    render(
      <SoundOutputControls
        backend={fake.backend}
        volume={100}
        setVolume={vi.fn()}
        output={{ id: "", name: "" }}
        setOutput={vi.fn()}
        onPreview={vi.fn()}
      />,
    );
    await elapse(0);
    expect(offered()).toStrictEqual(["System default"]);
    expect(error).toHaveBeenCalled();
    error.mockRestore();
  });
});
