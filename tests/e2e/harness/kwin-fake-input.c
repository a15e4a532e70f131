// Input for KWin as a user's would reach it: through KWin's fake-input protocol
// (org_kde_kwin_fake_input), which KWin feeds to its input pipeline like a real
// device's, so its idle notifications see it. One run, one gesture:
//   kwin-fake-input motion   the pointer moves a little
//   kwin-fake-input key      Shift is pressed and let go (types nothing)
// It connects to $WAYLAND_DISPLAY in $XDG_RUNTIME_DIR, waits until KWin has
// handled the requests, prints "sent" and exits 0; any failure exits non-zero
// with the reason on standard error.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <wayland-client.h>

#include "fake-input-client-protocol.h"

// The evdev codes, as KWin expects them.
enum { KEY_LEFTSHIFT = 42 };
enum { KEY_RELEASED = 0, KEY_PRESSED = 1 };

static struct org_kde_kwin_fake_input *fakeInput;
static uint32_t fakeInputVersion;

static void announce(void *data, struct wl_registry *registry, uint32_t name, const char *interface,
                     uint32_t version) {
  (void)data;
  if (strcmp(interface, org_kde_kwin_fake_input_interface.name) != 0) return;
  fakeInputVersion = version < 4 ? version : 4;
  fakeInput = wl_registry_bind(registry, name, &org_kde_kwin_fake_input_interface, fakeInputVersion);
}

static void withdraw(void *data, struct wl_registry *registry, uint32_t name) {
  (void)data;
  (void)registry;
  (void)name;
}

static const struct wl_registry_listener registryListener = {.global = announce, .global_remove = withdraw};

int main(int argc, char **argv) {
  if (argc != 2 || (strcmp(argv[1], "motion") != 0 && strcmp(argv[1], "key") != 0)) {
    fprintf(stderr, "usage: %s motion|key\n", argv[0]);
    return 2;
  }
  struct wl_display *display = wl_display_connect(NULL);
  if (!display) {
    fprintf(stderr, "cannot connect to the compositor\n");
    return 1;
  }
  struct wl_registry *registry = wl_display_get_registry(display);
  wl_registry_add_listener(registry, &registryListener, NULL);
  if (wl_display_roundtrip(display) < 0 || !fakeInput) {
    // KWin lists the global only for clients it trusts with it.
    fprintf(stderr, "the compositor offers no org_kde_kwin_fake_input\n");
    return 1;
  }

  // KWin drops a device's events until it has asked to be let in.
  org_kde_kwin_fake_input_authenticate(fakeInput, "Bonko's end-to-end tests", "input for the idle time tests");
  if (strcmp(argv[1], "motion") == 0) {
    org_kde_kwin_fake_input_pointer_motion(fakeInput, wl_fixed_from_int(4), wl_fixed_from_int(3));
  } else {
    if (fakeInputVersion < 4) {
      fprintf(stderr, "the compositor's fake input (version %u) has no keyboard\n", fakeInputVersion);
      return 1;
    }
    org_kde_kwin_fake_input_keyboard_key(fakeInput, KEY_LEFTSHIFT, KEY_PRESSED);
    org_kde_kwin_fake_input_keyboard_key(fakeInput, KEY_LEFTSHIFT, KEY_RELEASED);
  }
  // The round trip returns once the compositor has handled everything before it.
  if (wl_display_roundtrip(display) < 0) {
    fprintf(stderr, "the compositor closed the connection\n");
    return 1;
  }
  puts("sent");
  org_kde_kwin_fake_input_destroy(fakeInput);
  wl_registry_destroy(registry);
  wl_display_disconnect(display);
  return 0;
}
