#include "app/hybrid/MainPage.h"

#include <QCloseEvent>
#include <QTimer>
#include <QWebChannel>
#include <QWebEngineSettings>
#include <iostream>
#include <memory>

#include <qcoro/qcorotask.h>

#include "app/runtime/WebBridge.h"
#include "app/service/ApplicationService.h"
#include "app/service/ApplicationSingleton.h"

namespace Tavri::App::PasswordManager::Hybrid {

namespace {

const QColor AppColour(0x51, 0x2B, 0xDF);
const QUrl HostPage(QStringLiteral("qrc:/web/index.html"));

bool IsHostPage(const QUrl& url) {
  return url.scheme() == HostPage.scheme() && url.path() == HostPage.path();
}

// What the page never uses stays off, so that the web engine neither loads nor keeps it.
void TurnOffUnusedFeatures(QWebEngineSettings& settings) {
  for (const auto feature :
       {QWebEngineSettings::PluginsEnabled, QWebEngineSettings::PdfViewerEnabled,
        QWebEngineSettings::WebGLEnabled, QWebEngineSettings::Accelerated2dCanvasEnabled,
        QWebEngineSettings::ScreenCaptureEnabled, QWebEngineSettings::FullScreenSupportEnabled,
        QWebEngineSettings::TouchIconsEnabled, QWebEngineSettings::DnsPrefetchEnabled,
        QWebEngineSettings::HyperlinkAuditingEnabled, QWebEngineSettings::ScrollAnimatorEnabled}) {
    settings.setAttribute(feature, false);
  }
}

}  // namespace

bool LocalPage::acceptNavigationRequest(const QUrl& url, NavigationType /*type*/, bool /*isMainFrame*/) {
  return IsHostPage(url);
}

QWebEnginePage* LocalPage::createWindow(WebWindowType /*type*/) { return nullptr; }

MainPage::MainPage(Components::WebBridge& bridge, Components::ApplicationSingleton& singleton)
    : singleton_(singleton), view_(new QWebEngineView(this)) {
  setWindowTitle(QStringLiteral("Tavri PasswordManager"));
  resize(1200, 800);
  QPalette palette = this->palette();
  palette.setColor(QPalette::Window, AppColour);
  setPalette(palette);
  setAutoFillBackground(true);

  auto* page = new LocalPage(view_);
  page->setBackgroundColor(AppColour);
  TurnOffUnusedFeatures(*page->settings());
  auto* channel = new QWebChannel(page);
  channel->registerObject(QStringLiteral("bridge"), &bridge);
  page->setWebChannel(channel);
  view_->setPage(page);
  // The window is named after the page on show, as the page names itself.
  connect(page, &QWebEnginePage::titleChanged, this, &QWidget::setWindowTitle);
  // The page's own window.close() closes the window as the user would.
  connect(page, &QWebEnginePage::windowCloseRequested, this, &QWidget::close);
  connect(&bridge, &Components::WebBridge::closeRequested, this, &QWidget::close);
  // A crashed page process loads the page again; the page then asks for everything it draws.
  connect(page, &QWebEnginePage::renderProcessTerminated, this,
          [this](QWebEnginePage::RenderProcessTerminationStatus status, int /*exitCode*/) {
            if (status != QWebEnginePage::NormalTerminationStatus) {
              std::cerr << "The page's process ended unexpectedly; loading the page again." << std::endl;
              QTimer::singleShot(0, view_, [this] { view_->load(HostPage); });
            }
          });
  // Some ways away (about:blank) pass no navigation request: whatever the window ends up on other than the
  // host page, the host page comes back, and with it the bridge.
  connect(page, &QWebEnginePage::urlChanged, this, [this](const QUrl& url) {
    if (!url.isEmpty() && !IsHostPage(url)) {
      std::cerr << "The window left its page; loading the page again." << std::endl;
      QTimer::singleShot(0, view_, [this] { view_->load(HostPage); });
    }
  });
  view_->setContextMenuPolicy(Qt::NoContextMenu);
  setCentralWidget(view_);
  view_->load(HostPage);
}

void MainPage::closeEvent(QCloseEvent* event) {
  if (saved_) {
    event->accept();
    return;
  }
  event->ignore();
  if (!saving_) {
    saving_ = true;
    SaveStateThenClose();
  }
}

void MainPage::SaveStateThenClose() {
  Components::ApplicationService* service = singleton_.AppSvc();
  auto finish = [this] {
    if (saved_) {
      return;
    }
    saved_ = true;
    // Not from inside closeEvent: a nested close is ignored.
    QTimer::singleShot(0, this, &QWidget::close);
  };
  // Nothing to save before the page has started, and nothing may be written by a window that found its
  // data folder held by another process.
  if (service == nullptr || service->AppRoot() == nullptr || service->ReadOnlyRun()) {
    finish();
    return;
  }
  QTimer::singleShot(SaveWaitMs, this, [finish] {
    std::cerr << "Saving the window state took too long; closing without it." << std::endl;
    finish();
  });
  auto save = [](Components::ApplicationService& app, std::function<void()> done) -> QCoro::Task<> {
    try {
      co_await app.SavePersistentState();
    } catch (const std::exception& error) {
      app.LogInfo(std::string("The window state was not saved: ") + error.what());
    }
    done();
  };
  save(*service, finish);
}

}  // namespace Tavri::App::PasswordManager::Hybrid
