// A stand-in X session manager for the end-to-end tests: it accepts clients over
// XSMP (ICE, no authentication) and, told so by a signal, asks its client to
// save for a shutdown (SIGUSR1) and then to end (SIGUSR2), as a desktop does at
// log-out. What the clients answer is printed on standard output, one line each:
//   listening <SESSION_MANAGER value>
//   registered
//   property RestartStyleHint <n>
//   save-yourself-done <success>
//   closed
#include <X11/ICE/ICElib.h>
#include <X11/ICE/ICEutil.h>
#include <X11/SM/SMlib.h>
#include <poll.h>
#include <signal.h>
#include <sys/signalfd.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#define MAX_FDS 64

static SmsConn client;
static IceConn connections[MAX_FDS];
static int connectionCount;

static void say(const char *line) {
  printf("%s\n", line);
  fflush(stdout);
}

// Clients on this machine's local socket only: ICE also listens on TCP.
static Bool allowLocalClients(char *hostname) { return hostname && strncmp(hostname, "local/", 6) == 0; }

static Status registerClient(SmsConn conn, SmPointer data, char *previousId) {
  (void)data;
  free(previousId);
  char *id = SmsGenerateClientID(conn);
  SmsRegisterClientReply(conn, id ? id : "bonko-test-client");
  free(id);
  client = conn;
  say("registered");
  return 1;
}

static void setProperties(SmsConn conn, SmPointer data, int count, SmProp **props) {
  (void)conn;
  (void)data;
  for (int i = 0; i < count; ++i) {
    if (strcmp(props[i]->name, SmRestartStyleHint) == 0 && props[i]->num_vals > 0 &&
        props[i]->vals[0].length > 0) {
      printf("property RestartStyleHint %d\n", ((unsigned char *)props[i]->vals[0].value)[0]);
      fflush(stdout);
    }
    SmFreeProperty(props[i]);
  }
  free(props);
}

static void saveYourselfDone(SmsConn conn, SmPointer data, Bool success) {
  (void)conn;
  (void)data;
  printf("save-yourself-done %d\n", success ? 1 : 0);
  fflush(stdout);
}

static void closeConnection(SmsConn conn, SmPointer data, int count, char **reasons) {
  (void)data;
  SmFreeReasons(count, reasons);
  IceConn ice = SmsGetIceConnection(conn);
  SmsCleanUp(conn);
  IceSetShutdownNegotiation(ice, False);
  IceCloseConnection(ice);
  if (conn == client) client = NULL;
  say("closed");
}

static void interactRequest(SmsConn conn, SmPointer data, int dialogType) {
  (void)data;
  (void)dialogType;
  SmsInteract(conn);
}
static void interactDone(SmsConn conn, SmPointer data, Bool cancel) {
  (void)conn, (void)data, (void)cancel;
}
static void saveYourselfRequest(SmsConn conn, SmPointer data, int saveType, Bool shutdown,
                                int interactStyle, Bool fast, Bool global) {
  (void)data, (void)global;
  SmsSaveYourself(conn, saveType, shutdown, interactStyle, fast);
}
static void saveYourselfPhase2Request(SmsConn conn, SmPointer data) {
  (void)data;
  SmsSaveYourselfPhase2(conn);
}
static void deleteProperties(SmsConn conn, SmPointer data, int count, char **names) {
  (void)conn, (void)data;
  for (int i = 0; i < count; ++i) free(names[i]);
  free(names);
}
static void getProperties(SmsConn conn, SmPointer data) {
  (void)data;
  SmsReturnProperties(conn, 0, NULL);
}

static Status newClient(SmsConn conn, SmPointer data, unsigned long *mask, SmsCallbacks *callbacks,
                        char **failure) {
  (void)conn, (void)data, (void)failure;
  memset(callbacks, 0, sizeof(*callbacks));
  callbacks->register_client.callback = registerClient;
  callbacks->interact_request.callback = interactRequest;
  callbacks->interact_done.callback = interactDone;
  callbacks->save_yourself_request.callback = saveYourselfRequest;
  callbacks->save_yourself_phase2_request.callback = saveYourselfPhase2Request;
  callbacks->save_yourself_done.callback = saveYourselfDone;
  callbacks->close_connection.callback = closeConnection;
  callbacks->set_properties.callback = setProperties;
  callbacks->delete_properties.callback = deleteProperties;
  callbacks->get_properties.callback = getProperties;
  *mask = SmsRegisterClientProcMask | SmsInteractRequestProcMask | SmsInteractDoneProcMask |
          SmsSaveYourselfRequestProcMask | SmsSaveYourselfP2RequestProcMask |
          SmsSaveYourselfDoneProcMask | SmsCloseConnectionProcMask | SmsSetPropertiesProcMask |
          SmsDeletePropertiesProcMask | SmsGetPropertiesProcMask;
  return 1;
}

static void watchConnections(IceConn ice, IcePointer data, Bool opening, IcePointer *watchData) {
  (void)data, (void)watchData;
  if (opening) {
    if (connectionCount < MAX_FDS) connections[connectionCount++] = ice;
    return;
  }
  for (int i = 0; i < connectionCount; ++i) {
    if (connections[i] == ice) connections[i] = connections[--connectionCount];
  }
}

int main(void) {
  char error[256];
  if (!SmsInitialize("bonko-test", "1.0", newClient, NULL, allowLocalClients, sizeof(error), error)) {
    fprintf(stderr, "SmsInitialize: %s\n", error);
    return 1;
  }
  IceAddConnectionWatch(watchConnections, NULL);
  int listenCount = 0;
  IceListenObj *listeners = NULL;
  if (!IceListenForConnections(&listenCount, &listeners, sizeof(error), error)) {
    fprintf(stderr, "IceListenForConnections: %s\n", error);
    return 1;
  }
  for (int i = 0; i < listenCount; ++i) IceSetHostBasedAuthProc(listeners[i], allowLocalClients);
  sigset_t wanted;
  sigemptyset(&wanted);
  sigaddset(&wanted, SIGUSR1);
  sigaddset(&wanted, SIGUSR2);
  sigaddset(&wanted, SIGTERM);
  sigprocmask(SIG_BLOCK, &wanted, NULL);
  const int signals = signalfd(-1, &wanted, SFD_CLOEXEC);
  if (signals < 0) return 1;

  char *ids = IceComposeNetworkIdList(listenCount, listeners);
  printf("listening %s\n", ids);
  fflush(stdout);
  free(ids);

  for (;;) {
    struct pollfd fds[1 + MAX_FDS + MAX_FDS];
    int n = 0;
    fds[n++] = (struct pollfd){.fd = signals, .events = POLLIN};
    for (int i = 0; i < listenCount; ++i) {
      fds[n++] = (struct pollfd){.fd = IceGetListenConnectionNumber(listeners[i]), .events = POLLIN};
    }
    const int firstConnection = n;
    IceConn polled[MAX_FDS];
    const int polledCount = connectionCount;
    for (int i = 0; i < polledCount; ++i) {
      polled[i] = connections[i];
      fds[n++] = (struct pollfd){.fd = IceConnectionNumber(polled[i]), .events = POLLIN};
    }
    if (poll(fds, n, -1) < 0) return 1;

    if (fds[0].revents) {
      struct signalfd_siginfo info;
      if (read(signals, &info, sizeof(info)) != sizeof(info)) return 1;
      if (info.ssi_signo == SIGTERM) {
        IceFreeListenObjs(listenCount, listeners);  // removes the local socket
        return 0;
      }
      if (client && info.ssi_signo == SIGUSR1) {
        SmsSaveYourself(client, SmSaveLocal, True, SmInteractStyleNone, False);
      } else if (client && info.ssi_signo == SIGUSR2) {
        SmsDie(client);
      }
    }
    for (int i = 0; i < listenCount; ++i) {
      if (!fds[1 + i].revents) continue;
      IceAcceptStatus status;
      IceConn ice = IceAcceptConnection(listeners[i], &status);
      if (!ice) continue;
      IceConnectStatus state;
      while ((state = IceConnectionStatus(ice)) == IceConnectPending) {
        if (IceProcessMessages(ice, NULL, NULL) == IceProcessMessagesIOError) break;
      }
      if (state != IceConnectAccepted) IceCloseConnection(ice);
    }
    for (int i = 0; i < polledCount; ++i) {
      if (!fds[firstConnection + i].revents) continue;
      if (IceProcessMessages(polled[i], NULL, NULL) == IceProcessMessagesIOError) {
        IceSetShutdownNegotiation(polled[i], False);
        IceCloseConnection(polled[i]);
        say("closed");
      }
    }
  }
}
