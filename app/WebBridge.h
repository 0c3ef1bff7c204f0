#pragma once

#include <QObject>
#include <QString>
#include <functional>
#include <map>
#include <memory>

#include <nlohmann/json.hpp>

#include "app/IPageScript.h"
#include "app/IPageSink.h"
#include "app/OneShot.h"

namespace Tavri::App::PasswordManager::Components {

class Renderer;

// The one object that the page reaches through the web channel. Down to the page: view-tree patches and
// calls of the page's fixed functions. Up from the page: ready, events by handler id (refused unless the
// handler is on screen), the answers of page functions, window-size changes and the first paint.
class WebBridge : public QObject, public IPageSink, public IPageScript {
  Q_OBJECT

 public:
  // The largest event value the page may send; anything larger is refused unread.
  static constexpr qsizetype MaxEventSize = 1 << 20;
  static constexpr int PageCallTimeoutMs = 10000;

  explicit WebBridge(QObject* parent = nullptr);

  // Runs at the page's first ready (mounts the root); later readies resend the page.
  void SetOnFirstReady(std::function<void()> onFirstReady) { onFirstReady_ = std::move(onFirstReady); }
  void SetRenderer(Renderer* renderer) { renderer_ = renderer; }
  void SetWindowSizeListener(std::function<void()> listener) { windowSizeListener_ = std::move(listener); }

  void SendPatch(const nlohmann::json& patch) override;
  QCoro::Task<nlohmann::json> InvokeAsync(std::string function, nlohmann::json arguments) override;

  Q_INVOKABLE void ready();
  Q_INVOKABLE bool dispatch(int handlerId, const QString& valueJson);
  Q_INVOKABLE void callResult(int callId, bool ok, const QString& valueJson);
  Q_INVOKABLE void updateWindowSize();
  Q_INVOKABLE void painted();
  Q_INVOKABLE void closeWindow();

 signals:
  void patch(const QString& patchJson);
  void pageCall(int callId, const QString& function, const QString& argumentsJson);
  void firstPaint();
  void closeRequested();

 private:
  struct CallResult {
    bool ok = false;
    nlohmann::json value;
  };

  Renderer* renderer_ = nullptr;
  std::function<void()> onFirstReady_;
  std::function<void()> windowSizeListener_;
  bool readyOnce_ = false;
  bool paintedOnce_ = false;
  int nextCallId_ = 1;
  std::map<int, OneShot<CallResult>> calls_;
};

}  // namespace Tavri::App::PasswordManager::Components
