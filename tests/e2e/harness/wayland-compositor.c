// A stand-in Wayland compositor for the end-to-end tests: no outputs, no
// surfaces, only a seat and the idle notifier (ext-idle-notify-v1), whose
// notifications it makes idle or active when told so by a signal, as a real
// compositor does when input stops and starts again:
//   SIGUSR1  the user is idle: "idled" to every notification not idle yet
//   SIGUSR2  the user is back: "resumed" to every idle notification
//   SIGTERM  quit
// It listens on argv[1] in $XDG_RUNTIME_DIR and tells on standard output, one
// line each:
//   READY <socket name>
//   notification <timeout in ms>     a client asked for one
//   idled <how many notifications>
//   resumed <how many notifications>
// A notification asked for while the user is idle gets "idled" at once.
#include <signal.h>
#include <stdbool.h>
#include <stdio.h>
#include <stdlib.h>
#include <wayland-server.h>

#include "ext-idle-notify-v1-server-protocol.h"

struct notification {
  struct wl_resource *resource;
  struct wl_list link;
  bool idle;
};

static struct wl_list notifications;
static bool userIdle;

static void say(const char *format, unsigned value) {
  printf(format, value);
  putchar('\n');
  fflush(stdout);
}

static void destroyResource(struct wl_client *client, struct wl_resource *resource) {
  (void)client;
  wl_resource_destroy(resource);
}

// The seat has no devices; its requests create objects that never send anything.
static void getDevice(struct wl_client *client, struct wl_resource *seat, uint32_t id,
                      const struct wl_interface *interface) {
  struct wl_resource *device = wl_resource_create(client, interface, wl_resource_get_version(seat), id);
  if (!device) wl_client_post_no_memory(client);
}
static void getPointer(struct wl_client *client, struct wl_resource *seat, uint32_t id) {
  getDevice(client, seat, id, &wl_pointer_interface);
}
static void getKeyboard(struct wl_client *client, struct wl_resource *seat, uint32_t id) {
  getDevice(client, seat, id, &wl_keyboard_interface);
}
static void getTouch(struct wl_client *client, struct wl_resource *seat, uint32_t id) {
  getDevice(client, seat, id, &wl_touch_interface);
}
static const struct wl_seat_interface seatImplementation = {
    .get_pointer = getPointer,
    .get_keyboard = getKeyboard,
    .get_touch = getTouch,
    .release = destroyResource,
};

static void bindSeat(struct wl_client *client, void *data, uint32_t version, uint32_t id) {
  (void)data;
  struct wl_resource *seat = wl_resource_create(client, &wl_seat_interface, (int)version, id);
  if (!seat) {
    wl_client_post_no_memory(client);
    return;
  }
  wl_resource_set_implementation(seat, &seatImplementation, NULL, NULL);
  wl_seat_send_capabilities(seat, 0);
  if (version >= WL_SEAT_NAME_SINCE_VERSION) wl_seat_send_name(seat, "seat0");
}

static const struct ext_idle_notification_v1_interface notificationImplementation = {
    .destroy = destroyResource,
};

static void forgetNotification(struct wl_resource *resource) {
  struct notification *entry = wl_resource_get_user_data(resource);
  wl_list_remove(&entry->link);
  free(entry);
}

static void getIdleNotification(struct wl_client *client, struct wl_resource *notifier, uint32_t id,
                                uint32_t timeout, struct wl_resource *seat) {
  (void)seat;
  struct notification *entry = calloc(1, sizeof *entry);
  struct wl_resource *resource = entry ? wl_resource_create(client, &ext_idle_notification_v1_interface,
                                                            wl_resource_get_version(notifier), id)
                                       : NULL;
  if (!resource) {
    free(entry);
    wl_client_post_no_memory(client);
    return;
  }
  entry->resource = resource;
  wl_list_insert(&notifications, &entry->link);
  wl_resource_set_implementation(resource, &notificationImplementation, entry, forgetNotification);
  say("notification %u", timeout);
  if (userIdle) {
    entry->idle = true;
    ext_idle_notification_v1_send_idled(resource);
  }
}

static const struct ext_idle_notifier_v1_interface notifierImplementation = {
    .destroy = destroyResource,
    .get_idle_notification = getIdleNotification,
};

static void bindNotifier(struct wl_client *client, void *data, uint32_t version, uint32_t id) {
  (void)data;
  struct wl_resource *notifier = wl_resource_create(client, &ext_idle_notifier_v1_interface, (int)version, id);
  if (!notifier) {
    wl_client_post_no_memory(client);
    return;
  }
  wl_resource_set_implementation(notifier, &notifierImplementation, NULL, NULL);
}

static int onIdle(int signalNumber, void *data) {
  (void)signalNumber;
  (void)data;
  userIdle = true;
  unsigned told = 0;
  struct notification *entry;
  wl_list_for_each(entry, &notifications, link) {
    if (entry->idle) continue;
    entry->idle = true;
    ext_idle_notification_v1_send_idled(entry->resource);
    told++;
  }
  say("idled %u", told);
  return 0;
}

static int onActive(int signalNumber, void *data) {
  (void)signalNumber;
  (void)data;
  userIdle = false;
  unsigned told = 0;
  struct notification *entry;
  wl_list_for_each(entry, &notifications, link) {
    if (!entry->idle) continue;
    entry->idle = false;
    ext_idle_notification_v1_send_resumed(entry->resource);
    told++;
  }
  say("resumed %u", told);
  return 0;
}

static int onQuit(int signalNumber, void *data) {
  (void)signalNumber;
  wl_display_terminate(data);
  return 0;
}

int main(int argc, char **argv) {
  if (argc != 2) {
    fprintf(stderr, "usage: %s <socket name in XDG_RUNTIME_DIR>\n", argv[0]);
    return 2;
  }
  wl_list_init(&notifications);
  struct wl_display *display = wl_display_create();
  if (!display) return 1;
  struct wl_event_loop *loop = wl_display_get_event_loop(display);
  // The event loop blocks each signal it watches, so none can arrive before then.
  struct wl_event_source *sources[] = {
      wl_event_loop_add_signal(loop, SIGUSR1, onIdle, NULL),
      wl_event_loop_add_signal(loop, SIGUSR2, onActive, NULL),
      wl_event_loop_add_signal(loop, SIGTERM, onQuit, display),
      wl_event_loop_add_signal(loop, SIGINT, onQuit, display),
  };
  for (size_t i = 0; i < sizeof sources / sizeof *sources; i++) {
    if (!sources[i]) return 1;
  }
  if (!wl_global_create(display, &wl_seat_interface, 7, NULL, bindSeat) ||
      !wl_global_create(display, &ext_idle_notifier_v1_interface, 1, NULL, bindNotifier)) {
    return 1;
  }
  if (wl_display_add_socket(display, argv[1]) != 0) {
    perror("wl_display_add_socket");
    return 1;
  }
  printf("READY %s\n", argv[1]);
  fflush(stdout);
  wl_display_run(display);
  for (size_t i = 0; i < sizeof sources / sizeof *sources; i++) wl_event_source_remove(sources[i]);
  wl_display_destroy_clients(display);
  wl_display_destroy(display);
  return 0;
}
