#pragma once

#include <QMainWindow>
#include <QWebEnginePage>
#include <QWebEngineView>

namespace Tavri::App::PasswordManager::Components {
class ApplicationSingleton;
class WebBridge;
}  // namespace Tavri::App::PasswordManager::Components

namespace Tavri::App::PasswordManager::Hybrid {

// The page of the window: it stays on the bundled page and opens no other window or address.
class LocalPage : public QWebEnginePage {
 public:
  using QWebEnginePage::QWebEnginePage;

 protected:
  bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) override;
  QWebEnginePage* createWindow(WebWindowType type) override;
};

// The application's one window: a web view on the bundled page, in the application's colour from the first
// frame. Closing it saves the remembered UI state first, waiting a few seconds at most.
class MainPage : public QMainWindow {
 public:
  static constexpr int SaveWaitMs = 3000;

  MainPage(Components::WebBridge& bridge, Components::ApplicationSingleton& singleton);

  QWebEngineView& View() { return *view_; }

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  void SaveStateThenClose();

  Components::ApplicationSingleton& singleton_;
  QWebEngineView* view_;
  bool saving_ = false;
  bool saved_ = false;
};

}  // namespace Tavri::App::PasswordManager::Hybrid
