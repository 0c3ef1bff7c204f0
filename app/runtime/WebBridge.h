#pragma once

#include <QObject>
#include <QString>
#include <functional>
#include <map>
#include <memory>
#include <string_view>

#include <nlohmann/json.hpp>

#include "app/runtime/EventPieces.h"
#include "app/runtime/IPageScript.h"
#include "app/runtime/IPageSink.h"
#include "app/runtime/OneShot.h"

namespace Tavri::App::PasswordManager::Components {

class Renderer;

// The one object that the page reaches through the web channel. Down to the page: view-tree patches and
// calls of the page's fixed functions. Up from the page: ready, events by handler id (refused unless the
// handler is on screen), the answers of page functions, window-size changes and the first paint.
class WebBridge : public QObject, public IPageSink, public IPageScript {
  Q_OBJECT

 public:
  // The largest event value the page may send in one message; anything larger is refused unread. A larger
  // event comes in pieces (dispatchPiece), up to EventPieces::MaxTotalSize as a whole.
  static constexpr qsizetype MaxEventSize = EventPieces::MaxPieceSize;
  // No value the page sends legitimately nests deeper; deeper ones are refused before they are parsed.
  static constexpr int MaxEventDepth = 16;
  static constexpr int PageCallTimeoutMs = 10000;
  // How long FirstPaintAsync waits at most: a window started hidden or minimised paints nothing.
  static constexpr int FirstPaintWaitMs = 500;
  // The box that tells the user of a refused change: this text, then the reason.
  static constexpr std::string_view RefusedText = "The change was not taken: ";
  static constexpr std::string_view GoneReason = "the field it was made in is no longer on screen.";
  static constexpr std::string_view NotTakingReason = "the field it was made in no longer takes changes.";
  static constexpr std::string_view IncompleteReason = "it did not arrive whole from the window.";
  static constexpr std::string_view UnreadableReason = "the window sent it in a form that cannot be read.";

  explicit WebBridge(QObject* parent = nullptr);

  // Runs at the page's first ready (mounts the root); later readies resend the page.
  void SetOnFirstReady(std::function<void()> onFirstReady) { onFirstReady_ = std::move(onFirstReady); }
  void SetRenderer(Renderer* renderer) { renderer_ = renderer; }
  void SetWindowSizeListener(std::function<void()> listener) { windowSizeListener_ = std::move(listener); }
  // Hears of every event refused for its size and of every refused value change of a field, with the
  // reason, so that the user learns that a change was not taken.
  void SetRefusalListener(std::function<void(const std::string& message)> listener) {
    refusalListener_ = std::move(listener);
  }

  void SendPatch(const nlohmann::json& patch) override;
  QCoro::Task<nlohmann::json> InvokeAsync(std::string function, nlohmann::json arguments) override;
  QCoro::Task<> FirstPaintAsync() override;

  Q_INVOKABLE void ready();
  Q_INVOKABLE bool dispatch(int handlerId, const QString& valueJson);
  // The piece at offset of an event of total characters, too large for one message; true while the pieces
  // are taken, and for the last one whether the whole event was.
  Q_INVOKABLE bool dispatchPiece(int handlerId, int transferId, int offset, int total, const QString& piece);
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

  bool DispatchWhole(int handlerId, const QString& valueJson);
  void ReportTooLarge(qsizetype most, const char* limit) const;
  // Tells the user, when the refused event was a field's value change.
  void ReportRefusedChange(int handlerId, const std::string& reason) const;

  Renderer* renderer_ = nullptr;
  std::function<void()> onFirstReady_;
  std::function<void()> windowSizeListener_;
  std::function<void(const std::string&)> refusalListener_;
  EventPieces pieces_;
  bool readyOnce_ = false;
  bool paintedOnce_ = false;
  // Set at the first paint, or once a waiter has waited FirstPaintWaitMs for it.
  OneShot<bool> firstPaintWait_;
  bool firstPaintTimerStarted_ = false;
  int nextCallId_ = 1;
  std::map<int, OneShot<CallResult>> calls_;
};

}  // namespace Tavri::App::PasswordManager::Components
