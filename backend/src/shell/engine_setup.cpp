#include "shell/engine_setup.h"

#include <QByteArray>
#include <QQuickWindow>
#include <QSGRendererInterface>
#include <string>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include "core/engine_switches.h"
#include "platform/platform.h"

namespace bonko {
namespace {

#if defined(__GLIBC__)
constexpr int kOwnMappingBytes = 32 * 1024;
#endif

}  // namespace

void EngineEnvironment::set(const char* name, const QByteArray& value) {
  std::optional<QByteArray> before;
  if (qEnvironmentVariableIsSet(name)) before = qgetenv(name);
  changes_.push_back({name, std::move(before)});
  qputenv(name, value);
}

void EngineEnvironment::setUnlessUserDid(const char* name, const QByteArray& value) {
  if (!qEnvironmentVariableIsSet(name)) set(name, value);
}

void EngineEnvironment::restore() {
  for (auto change = changes_.rbegin(); change != changes_.rend(); ++change) {
    if (change->before) {
      qputenv(change->name.constData(), *change->before);
    } else {
      qunsetenv(change->name.constData());
    }
  }
  changes_.clear();
}

EngineEnvironment configureWebEngine(const std::function<void(const std::string&)>& say) {
  EngineEnvironment environment;
  QByteArray flags = qgetenv("QTWEBENGINE_CHROMIUM_FLAGS");
  // The nag loop lives in the page and must tick once a second while the window
  // is hidden, for hours: the engine would otherwise slow a hidden page's timers
  // to once a second at best, and after five minutes to about once a minute.
  // These switches keep the timers alone on pace; the renderer itself is still
  // backgrounded while hidden, so that its script heap is collected as a
  // background page's is, instead of growing with each show and each nag until
  // a full collection that may be an hour away.
  flags += " --disable-background-timer-throttling";
  flags += " --disable-backgrounding-occluded-windows";
  flags += " --disable-features=IntensiveWakeUpThrottling";
  // The page never needs more than one renderer; keep the footprint of a
  // program that sits in the tray all day small.
  flags += " --renderer-process-limit=1";
  // The second zygote only serves helper processes that run outside the sandbox;
  // the engine runs none here (drawing and networking stay in the program), yet
  // the zygote would sit idle all day with its own copy of the engine's relocated
  // data, some 8 MB. Should one be needed, it is started directly instead.
  flags += " --no-unsandboxed-zygote";
  // Only the engine's own fatal errors may reach standard error.
  flags += " --log-level=3";
  // GNOME's and KDE's "no animations" never reach the engine by themselves, and
  // the page's still frames depend on them.
  if (desktopAsksForLessMotion()) flags += " --force-prefers-reduced-motion";
  // Nor does GNOME's high contrast. The engine's --force-high-contrast would not
  // do: it imposes the system's few colours over the page's (forced colours) and
  // leaves `prefers-contrast` without a preference. Blink's own setting says
  // `more` and nothing else, and the engine applies the switch's settings again
  // after each change of its preferences, so it holds for the whole run (0 is
  // `more` in Blink's order of the values).
  if (desktopAsksForMoreContrast()) {
    flags = QByteArray::fromStdString(withBlinkSetting(flags.toStdString(), "preferredContrast=0"));
  }

  // The page's script polls once a second and reacts to clicks: the interpreter
  // alone is ample, and leaving out V8's optimising compilers keeps their code and
  // heap out of the renderer. A developer's own --js-flags win.
  if (!flags.contains("--js-flags")) flags += " --js-flags=--lite-mode";

  // This engine keeps the page away from the desktop's screen readers on Linux unless
  // told otherwise (it was once slow there); the page is small, and nothing is
  // built for it until a screen reader asks. Read once, as the engine starts.
  environment.setUnlessUserDid("QTWEBENGINE_ENABLE_LINUX_ACCESSIBILITY", "1");

  // Without a GPU every OpenGL context is Mesa's software rasteriser, and merely
  // creating one (Qt makes a shared one at start-up) maps the driver and LLVM into
  // the program for good, with some 30 MB of heap and 50 MB of code, for a window
  // that is hidden nearly all day. Drawing the 350x500 page in plain software needs
  // no GL at all and costs the processor less than emulating a GPU does.
  if (!gpuDrawingAvailable()) {
    if (!qEnvironmentVariableIsSet("QT_QUICK_BACKEND")) {
      QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    }
    environment.setUnlessUserDid("QT_XCB_GL_INTEGRATION", "none");
  }
  environment.set("QTWEBENGINE_CHROMIUM_FLAGS", flags.trimmed());

  // The page runs in the engine's renderer, which without the sandbox has all of
  // the user's rights: whoever reads the program's output or log is told.
  constexpr char kSandboxOff[] = "The web engine runs without its sandbox: ";
  if (const std::optional<std::string> why = engineSandboxUnavailable()) {
    environment.set("QTWEBENGINE_DISABLE_SANDBOX", "1");
    say(kSandboxOff + *why);
  } else if (qEnvironmentVariableIsSet("QTWEBENGINE_DISABLE_SANDBOX")) {
    say(std::string(kSandboxOff) + "QTWEBENGINE_DISABLE_SANDBOX is set");
  } else if (flags.split(' ').contains("--no-sandbox")) {
    say(std::string(kSandboxOff) + "QTWEBENGINE_CHROMIUM_FLAGS holds --no-sandbox");
  }

#if defined(__GLIBC__)
  // The C library gives each thread that allocates alongside another a heap of
  // its own, and each keeps the memory freed in it. The program and the engine
  // run a few dozen threads that mostly wait: one heap each keeps about a
  // megabyte less resident, and their contention costs nothing measurable. Set
  // before any thread starts; the engine's processes read the variable.
  //
  // Blocks of 32 KiB and more are mapped and unmapped on their own. The C library
  // would otherwise raise that bound each time such a block is freed, up to
  // 32 MiB, so the renderer's passing buffers (a show's decoded images, a
  // collection's scratch) settle in its heap below live data and stay resident
  // for good: about 3.5 MB of the hidden renderer. At rest none of the
  // processes maps or unmaps anything in a minute, so it costs no CPU there.
  mallopt(M_ARENA_MAX, 1);
  mallopt(M_MMAP_THRESHOLD, kOwnMappingBytes);
  environment.setUnlessUserDid("GLIBC_TUNABLES",
                               "glibc.malloc.arena_max=1:glibc.malloc.mmap_threshold=" +
                                   QByteArray::number(kOwnMappingBytes));
#endif
  return environment;
}

}  // namespace bonko
