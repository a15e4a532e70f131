import { describe, expect, it } from "vitest";
import { SOUND_CATALOGUE } from "../sounds/soundCatalogue";
import { DEFAULT_WORKING_HOURS } from "./workingHours";
import {
  parseIdleThreshold,
  parseInterfaceSize,
  parseMicSensitivity,
  parseOutputChoice,
  parseVolume,
  parseSlapCount,
  parseStoredOptIn,
  parseStoredSwitch,
  readStoredPreferences,
  toggledTheme,
} from "./storedPreferences";

const storageOf = (items: Record<string, string>) => ({ getItem: (key: string) => items[key] ?? null });

describe("parseSlapCount", () => {
  it.each<[string | null, number]>([
    [null, 0],
    ["", 0],
    ["0", 0],
    ["42", 42],
    ["007", 7],
    ["12abc", 12],
    ["abc", 0],
    ["-3", 0],
    ["1e3", 1],
    ["99999999999999999999", 0],
  ])("%j reads as %i", (text, count) => {
    expect(parseSlapCount(text)).toBe(count);
  });
});

describe("parseStoredSwitch", () => {
  it.each<[string | null, boolean]>([
    [null, true],
    ["true", true],
    ["false", false],
    ["", true],
    ["FALSE", true],
    [" false", true],
    ["0", true],
    ["off", true],
  ])("%j reads as %s", (text, isOn) => {
    expect(parseStoredSwitch(text)).toBe(isOn);
  });
});

describe("parseStoredOptIn", () => {
  it.each<[string | null, boolean]>([
    [null, false],
    ["true", true],
    ["false", false],
    ["", false],
    ["TRUE", false],
    [" true", false],
    ["1", false],
    ["on", false],
    ["\uD800", false],
  ])("%j reads as %s", (text, isOn) => {
    expect(parseStoredOptIn(text)).toBe(isOn);
  });
});

const HUGE = "9".repeat(1_000_000);

describe("parseVolume", () => {
  it.each<[string | null, number]>([
    [null, 100],
    ["", 100],
    ["0", 0],
    ["50", 50],
    ["100", 100],
    ["007", 7],
    ["101", 100],
    ["999", 100],
    ["-1", 100],
    ["50.5", 100],
    [" 50", 100],
    ["50%", 100],
    ["1e2", 100],
    ["Infinity", 100],
    ["\uD800", 100],
    [HUGE, 100],
  ])("%j reads as %i", (text, volume) => {
    expect(parseVolume(text)).toBe(volume);
  });
});

describe("parseOutputChoice", () => {
  const usb = "alsa_output.usb-0d8c_USB_Sound-00.analog-stereo";
  const endpoint = "{0.0.0.00000000}.{8f3b-44c1}";
  it.each<[string | null, string | null, { id: string; name: string }]>([
    [null, null, { id: "", name: "" }],
    ["", "Headset", { id: "", name: "" }],
    [null, "Headset", { id: "", name: "" }],
    [usb, "USB Sound", { id: usb, name: "USB Sound" }],
    [endpoint, "Lautsprecher (Realtek®)", { id: endpoint, name: "Lautsprecher (Realtek®)" }],
    [usb, null, { id: usb, name: usb }],
    [usb, "", { id: usb, name: usb }],
    [usb, "bad\uDC00name", { id: usb, name: usb }],
    ["sink\nname", "Headset", { id: "", name: "" }],
    ["\uD800garbage", "Headset", { id: "", name: "" }],
    ["x".repeat(513), "Headset", { id: "", name: "" }],
    [HUGE, null, { id: "", name: "" }],
  ])("%j named %j reads as %j", (id, name, choice) => {
    expect(parseOutputChoice(id, name)).toStrictEqual(choice);
  });
});

describe("parseIdleThreshold", () => {
  it.each<[string | null, number]>([
    [null, 180],
    ["", 180],
    ["600", 600],
    ["10", 10],
    ["0", 0],
    ["-0", 0],
    ["-5", -5],
    ["007", 7],
    ["9007199254740991", 9007199254740991],
    ["-9007199254740991", -9007199254740991],
    ["9007199254740992", 180],
    ["12.7", 180],
    [" 30", 180],
    ["30 ", 180],
    ["+30", 180],
    ["1e3", 180],
    ["0x1f", 180],
    ["abc", 180],
    ["-", 180],
    ["Infinity", 180],
    ["NaN", 180],
    ["３０", 180],
    ["\uD800", 180],
    ["Ã©", 180],
    [HUGE, 180],
  ])("%j reads as %i", (text, seconds) => {
    expect(Object.is(parseIdleThreshold(text), seconds)).toBe(true);
  });
});

describe("parseMicSensitivity", () => {
  it.each<[string | null, number]>([
    [null, 0.5],
    ["", 0.5],
    ["0.5", 0.5],
    ["0.53", 0.53],
    ["0.01", 0.01],
    ["0.99", 0.99],
    ["0.534", 0.53],
    ["0.535", 0.54],
    ["0.3000000000000001", 0.3],
    ["0.006", 0.01],
    ["0.004", 0.5],
    ["0.994", 0.99],
    ["0.995", 0.5],
    ["0", 0.5],
    ["1", 0.5],
    ["-0.5", 0.5],
    ["50", 0.5],
    [".5", 0.5],
    ["0.5 ", 0.5],
    [" 0.2", 0.5],
    ["5e-1", 0.5],
    ["NaN", 0.5],
    ["0,3", 0.5],
    ["\uD800", 0.5],
    [HUGE, 0.5],
    [`0.${HUGE}`, 0.5],
  ])("%j reads as %f", (text, sensitivity) => {
    expect(parseMicSensitivity(text)).toBe(sensitivity);
  });
});

describe("parseInterfaceSize", () => {
  it.each<[string | null, number]>([
    [null, 100],
    ["", 100],
    ["100", 100],
    ["125", 125],
    ["150", 150],
    ["175", 175],
    ["200", 200],
    ["250", 100],
    ["90", 100],
    ["0", 100],
    ["-200", 100],
    ["150 ", 100],
    ["0150", 100],
    ["150.0", 100],
    ["1.5", 100],
    ["150%", 100],
    ["large", 100],
  ])("%j reads as %i", (text, size) => {
    expect(parseInterfaceSize(text)).toBe(size);
  });
});

describe("readStoredPreferences", () => {
  const defaults = {
    slaps: 0,
    theme: "dark",
    isHigherContrast: false,
    activeSoundId: "default",
    isQuietDuringCalls: true,
    isQuietDuringPresentations: true,
    isQuietWhileMediaPlays: false,
    isQuietInDoNotDisturb: true,
    workingHours: DEFAULT_WORKING_HOURS,
    idleThreshold: 180,
    isRepeatEnabled: true,
    isMicSlapEnabled: false,
    isUsbMoanerEnabled: false,
    micSensitivity: 0.5,
    library: { sounds: SOUND_CATALOGUE, damagedText: null },
    interfaceSize: 100,
    visualAlertChoice: null,
    volume: 100,
    output: { id: "", name: "" },
    isEvenLoudness: true,
  };

  it("gives the defaults for absent or empty keys", () => {
    expect(readStoredPreferences(storageOf({}))).toStrictEqual(defaults);
    expect(
      readStoredPreferences(
        storageOf({
          bonko_slaps: "",
          bonko_theme: "",
          bonko_higher_contrast: "",
          bonko_sound: "",
          bonko_quiet_while_media_plays: "",
          bonko_idle_threshold: "",
          bonko_repeat: "",
          bonko_mic_enabled: "",
          bonko_usb_enabled: "",
          bonko_mic_sensitivity: "",
          bonko_library: "",
          bonko_interface_size: "",
          bonko_visual_alert: "",
          bonko_volume: "",
          bonko_output: "",
          bonko_output_name: "",
          bonko_even_loudness: "",
        }),
      ),
    ).toStrictEqual(defaults);
  });

  it("gives the defaults for values the page never writes, a library's text aside", () => {
    const garbage = "\uD800garbage Ã© {";
    const keys = [
      "bonko_quiet_during_calls",
      "bonko_quiet_during_presentations",
      "bonko_quiet_while_media_plays",
      "bonko_idle_threshold",
      "bonko_repeat",
      "bonko_mic_enabled",
      "bonko_usb_enabled",
      "bonko_mic_sensitivity",
      "bonko_library",
      "bonko_interface_size",
      "bonko_visual_alert",
      "bonko_volume",
      "bonko_output",
      "bonko_output_name",
      "bonko_even_loudness",
    ];
    const stored = readStoredPreferences(storageOf(Object.fromEntries(keys.map((key) => [key, garbage]))));
    expect(stored).toStrictEqual({ ...defaults, library: { sounds: SOUND_CATALOGUE, damagedText: garbage } });
  });

  it("reads every stored setting back", () => {
    const stored = readStoredPreferences(
      storageOf({
        bonko_idle_threshold: "-5",
        bonko_repeat: "false",
        bonko_mic_enabled: "true",
        bonko_usb_enabled: "true",
        bonko_mic_sensitivity: "0.27",
        bonko_interface_size: "150",
        bonko_visual_alert: "false",
        bonko_volume: "35",
        bonko_output: "alsa_output.usb-Desk_Speakers-00.analog-stereo",
        bonko_output_name: "Desk Speakers",
        bonko_even_loudness: "false",
        bonko_library: '{"deleted":["goat"],"imported":[{"id":"x7k2q","name":"clip.wav","file":"/tmp/clip.wav"}]}',
      }),
    );
    expect(stored).toMatchObject({
      idleThreshold: -5,
      isRepeatEnabled: false,
      isMicSlapEnabled: true,
      isUsbMoanerEnabled: true,
      micSensitivity: 0.27,
      interfaceSize: 150,
      visualAlertChoice: false,
      volume: 35,
      output: { id: "alsa_output.usb-Desk_Speakers-00.analog-stereo", name: "Desk Speakers" },
      isEvenLoudness: false,
    });
    expect(readStoredPreferences(storageOf({ bonko_visual_alert: "true" })).visualAlertChoice).toBe(true);
    expect(stored.library.sounds.map((entry) => entry.id)).toStrictEqual([
      "default",
      "sexy",
      "yamete",
      "fart",
      "whiny",
      "uoooo",
      "weird",
      "x7k2q",
    ]);
  });

  it("keeps the stored theme and sound id as they are, and reads each switch on its own", () => {
    const stored = storageOf({
      bonko_slaps: "5",
      bonko_theme: "sepia",
      bonko_sound: "x7k2q",
      bonko_quiet_during_calls: "false",
      bonko_quiet_during_presentations: "true",
      bonko_quiet_while_media_plays: "true",
      bonko_higher_contrast: "true",
    });
    expect(readStoredPreferences(stored)).toMatchObject({
      isHigherContrast: true,
      slaps: 5,
      theme: "sepia",
      activeSoundId: "x7k2q",
      isQuietDuringCalls: false,
      isQuietDuringPresentations: true,
      isQuietWhileMediaPlays: true,
    });
  });
});

describe("toggledTheme", () => {
  it.each([
    ["dark", "light"],
    ["light", "dark"],
    ["sepia", "light"],
  ])("%s becomes %s", (from, to) => {
    expect(toggledTheme(from)).toBe(to);
  });
});
