#include "shell/page_keeper.h"

#include <QPointer>
#include <QUrl>
#include <QWebEnginePage>
#include <chrono>

#include "platform/platform.h"
#include "shell/asset_scheme.h"
#include "shell/bridge.h"

namespace bonko {
namespace {

QString endedBecause(QWebEnginePage::RenderProcessTerminationStatus status, int exitCode) {
  switch (status) {
    case QWebEnginePage::NormalTerminationStatus:
      return QStringLiteral("its renderer ended");
    case QWebEnginePage::AbnormalTerminationStatus:
      return QStringLiteral("its renderer failed (exit status %1)").arg(exitCode);
    case QWebEnginePage::CrashedTerminationStatus:
      return QStringLiteral("its renderer crashed");
    case QWebEnginePage::KilledTerminationStatus:
      return QStringLiteral("its renderer was killed");
  }
  return QStringLiteral("its renderer ended");
}

}  // namespace

PageKeeper::PageKeeper(QWebEnginePage& page, const Bridge& bridge, Links links)
    : page_(page), links_(std::move(links)) {
  tick_.setInterval(std::chrono::duration_cast<std::chrono::milliseconds>(PageLife::kTickInterval));
  connect(&tick_, &QTimer::timeout, this, &PageKeeper::watch);
  reload_.setSingleShot(true);
  connect(&reload_, &QTimer::timeout, this,
          [this] { page_.load(QUrl(QString::fromLatin1(kPageUrl))); });

  connect(&page_, &QWebEnginePage::loadFinished, this, [this](bool ok) {
    if (!ok) return;                         // a renderer that died while loading says so by itself
    if (!isPageOrigin(page_.url())) return;  // what replaced the page: lost already
    lost_ = false;
    ++generation_;
    life_.loaded(PageLife::Clock::now());
    tick_.start();
  });
  connect(
      &page_, &QWebEnginePage::renderProcessTerminated, this,
      [this](QWebEnginePage::RenderProcessTerminationStatus status, int exitCode) {
        lose(endingHung_ ? QStringLiteral("it stopped answering") : endedBecause(status, exitCode));
      });
  // The engine lets the page replace itself by an empty document (about:blank,
  // about:srcdoc) without asking whether it may, and the nag loop is gone with
  // the page; the bridge refuses that document's calls meanwhile.
  connect(&page_, &QWebEnginePage::urlChanged, this, [this](const QUrl& url) {
    if (!url.isEmpty() && !isPageOrigin(url)) {
      lose(QStringLiteral("it was replaced by %1").arg(url.toDisplayString()));
    }
  });
  connect(&bridge, &Bridge::called, this, [this](const QString& operation) {
    const auto now = PageLife::Clock::now();
    if (operation == QLatin1String("get_idle_time")) {
      life_.polled(now);
    } else if (operation == QLatin1String("report_status")) {
      life_.reported(now);
    } else {
      life_.heard(now);
    }
  });
}

void PageKeeper::lose(const QString& why) {
  if (lost_) return;  // already being loaded again
  lost_ = true;
  endingHung_ = false;
  tick_.stop();
  const auto delay = life_.lost(PageLife::Clock::now());
  if (links_.say) {
    links_.say(QStringLiteral("Bonko's page stopped (%1): loading it again in %2 s")
                   .arg(why)
                   .arg(std::chrono::duration<double>(delay).count())
                   .toStdString());
  }
  if (links_.pageLost) links_.pageLost();
  reload_.start(delay);
}

void PageKeeper::watch() {
  switch (life_.check(PageLife::Clock::now(), links_.paused && links_.paused())) {
    case PageLife::Verdict::Fine:
      return;
    case PageLife::Verdict::Probe: {
      QPointer<PageKeeper> keeper(this);
      page_.runJavaScript(QStringLiteral("0"),
                          [keeper, generation = generation_](const QVariant& answer) {
                            if (!keeper || generation != keeper->generation_ || !answer.isValid())
                              return;
                            keeper->life_.heard(PageLife::Clock::now());
                          });
      return;
    }
    case PageLife::Verdict::Hung:
      // A renderer that does not answer would not load a page either; ended, it
      // is replaced by a new one, and the loss takes the usual way from there.
      endingHung_ = true;
      if (endProcessNow(page_.renderProcessPid())) return;
      lose(QStringLiteral("it stopped answering"));
      page_.triggerAction(QWebEnginePage::Stop);
      return;
  }
}

}  // namespace bonko
