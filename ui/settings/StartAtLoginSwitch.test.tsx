// @vitest-environment happy-dom
import { cleanup, fireEvent, render, screen, waitFor } from "@testing-library/react";
import { afterEach, describe, expect, it } from "vitest";
import { fakeBackend } from "../testing/fakeBackend";
import { StartAtLoginSwitch } from "./StartAtLoginSwitch";

afterEach(cleanup);

const theSwitch = () => screen.getByRole("switch", { name: "Start at login" });
const checked = () => theSwitch().getAttribute("aria-checked");

function show(setUp: (fake: ReturnType<typeof fakeBackend>) => void = () => undefined) {
  const fake = fakeBackend();
  setUp(fake);
  render(<StartAtLoginSwitch backend={fake.backend} />);
  return fake;
}

describe("start at login", () => {
  it.each([true, false])("shows what is on disk when the view opens (%s)", async (enabled) => {
    show((fake) => {
      fake.startAtLogin.enabled = enabled;
    });
    // Not a guess while the answer is on its way.
    expect((theSwitch() as HTMLButtonElement).disabled).toBe(true);
    // Waiting on the switch coming on, not on its state: "false" is also what
    // it shows before the answer arrives.
    await waitFor(() => {
      expect((theSwitch() as HTMLButtonElement).disabled).toBe(false);
    });
    expect(checked()).toBe(String(enabled));
  });

  it("writes the entry when turned on and removes it when turned off", async () => {
    const fake = show();
    await waitFor(() => {
      expect((theSwitch() as HTMLButtonElement).disabled).toBe(false);
    });
    fireEvent.click(theSwitch());
    await waitFor(() => {
      expect(checked()).toBe("true");
    });
    fireEvent.click(theSwitch());
    await waitFor(() => {
      expect(checked()).toBe("false");
    });
    expect(fake.setStartAtLogin.mock.calls).toStrictEqual([[true], [false]]);
    expect(screen.queryByRole("alert")).toBeNull();
  });

  it("keeps the focus while the entry is written, and ignores presses meanwhile", async () => {
    const fake = show();
    await waitFor(() => {
      expect((theSwitch() as HTMLButtonElement).disabled).toBe(false);
    });
    theSwitch().focus();
    fireEvent.click(theSwitch());
    expect(theSwitch().getAttribute("aria-disabled")).toBe("true");
    expect((theSwitch() as HTMLButtonElement).disabled).toBe(false);
    expect(document.activeElement).toBe(theSwitch());
    fireEvent.click(theSwitch());
    await waitFor(() => {
      expect(checked()).toBe("true");
    });
    expect(theSwitch().hasAttribute("aria-disabled")).toBe(false);
    expect(fake.setStartAtLogin.mock.calls).toStrictEqual([[true]]);
  });

  it("says why when the entry cannot be written, and stays as it was", async () => {
    const fake = show((f) => {
      f.startAtLogin.writeError = new Error("/home/u/.config/autostart: Read-only file system");
    });
    await waitFor(() => {
      expect((theSwitch() as HTMLButtonElement).disabled).toBe(false);
    });
    fireEvent.click(theSwitch());
    expect((await screen.findByRole("alert")).textContent).toBe(
      "Could not turn on start at login: /home/u/.config/autostart: Read-only file system",
    );
    expect(checked()).toBe("false");

    // A later success clears the message.
    fake.startAtLogin.writeError = null;
    fireEvent.click(theSwitch());
    await waitFor(() => {
      expect(checked()).toBe("true");
    });
    expect(screen.queryByRole("alert")).toBeNull();
  });

  it("says why when the entry cannot be read, and offers no switch to guess with", async () => {
    show((fake) => {
      fake.startAtLogin.readError = new Error("Permission denied");
    });
    expect((await screen.findByRole("alert")).textContent).toBe("Could not read start at login: Permission denied");
    expect((theSwitch() as HTMLButtonElement).disabled).toBe(true);
  });
});
