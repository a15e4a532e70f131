import { describe, expect, it } from "vitest";
import { outputDevicesOf, outputOptions } from "./outputOptions";

const desk = { id: "alsa_output.pci-0000_00_1f.3.analog-stereo", name: "Built-in Audio" };
const usb = { id: "alsa_output.usb-Headset-00.analog-stereo", name: "Headset" };

describe("outputOptions", () => {
  it.each([
    ["the default alone", [], { id: "", name: "" }, ["System default"]],
    ["the devices in the library's order", [usb, desk], { id: "", name: "" }, ["System default", "Headset", "Built-in Audio"]],
    ["a chosen device that is there once", [desk, usb], { id: usb.id, name: "Headset" }, ["System default", "Built-in Audio", "Headset"]],
    ["a chosen device that is away, last", [desk], { id: usb.id, name: "Headset" }, ["System default", "Built-in Audio", "Headset (not connected)"]],
    ["a device without a name by its id", [{ id: "sink7", name: "" }], { id: "", name: "" }, ["System default", "sink7"]],
  ])("%s", (_case, present, chosen, labels) => {
    expect(outputOptions(present, chosen).map((option) => option.label)).toStrictEqual(labels);
  });

  it("offers the away device under its own id, so choosing it again keeps it", () => {
    expect(outputOptions([], { id: usb.id, name: "Headset" }).at(-1)).toStrictEqual({
      id: usb.id,
      label: "Headset (not connected)",
    });
  });
});

describe("outputDevicesOf", () => {
  it.each<[string, unknown, { id: string; name: string }[]]>([
    ["a list", [desk, usb], [desk, usb]],
    ["not a list", { id: "a", name: "A" }, []],
    ["null", null, []],
    ["entries that are not devices", [desk, null, 3, "x", { id: 1, name: "A" }, { id: "", name: "A" }, { id: "b" }], [desk]],
    ["extra fields dropped", [{ ...usb, extra: true }], [usb]],
  ])("%s", (_case, value, devices) => {
    expect(outputDevicesOf(value)).toStrictEqual(devices);
  });
});
