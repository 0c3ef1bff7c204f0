/*
 * Carries messages between the renderer and the page. Events from the page pass a size check, or
 * are put together from pieces, then are parsed and handed to the renderer; the refusal listener
 * hears why a field's change was not taken. Calls to page functions wait in calls_ under their id
 * until an answer or the time-out sets them. The renderer must be set before events can be
 * accepted, and the first ready runs a callback where later ones ask the renderer to send the page
 * again.
 */
#include "app/runtime/WebBridge.h"

#include <QLocale>
#include <QTimer>
#include <iostream>
#include <optional>

#include "app/runtime/PageJson.h"
#include "app/runtime/PageScriptError.h"
#include "app/runtime/Renderer.h"
#include "common/crypto/SecretMemory.h"

namespace Tavri::App::PasswordManager::Components {

using nlohmann::json;

namespace {

using Vorkel::Common::Crypto::SecretMemory;

// An empty optional means refused; JSON null is a value like any other. Depth is checked on the
// raw text, so deep nesting never reaches the parser.
std::optional<json> ParsePageValue(const QString& text) {
  if (!JsonNestingWithin(text, WebBridge::MaxEventDepth)) {
    std::cerr << "A value from the page nested too deeply was refused." << std::endl;
    return std::nullopt;
  }
  return ReadPageJson(text, WebBridge::MaxEventDepth);
}

}  // namespace

WebBridge::WebBridge(QObject* parent) : QObject(parent) {}

// A patch carries whatever the screen shows, secrets included: the copies made here to send it are
// overwritten once it is sent.
void WebBridge::SendPatch(const json& patchTree) {
  std::string text = WritePageJson(patchTree);
  QString message = QString::fromStdString(text);
  SecretMemory::Wipe(text);
  // The parameter is called patchTree so that patch names the signal here.
  emit patch(message);
  WipeText(message);
}

// Function and arguments are taken by value because the coroutine's frame outlives the caller's
// expression.
QCoro::Task<json> WebBridge::InvokeAsync(std::string function, json arguments) {
  const int callId = nextCallId_++;
  // A map keeps references to its entries valid while other calls are added or erased. The entry
  // exists before the signal goes out, so even an immediate answer finds it.
  OneShot<CallResult>& call = calls_[callId];
  QCoro::Task<CallResult> wait = call.WaitAsync();
  // The timer looks the call up by id, since an answered call has been erased by then. Ids count
  // upwards, so an old timer cannot end a newer call.
  QTimer::singleShot(PageCallTimeoutMs, this, [this, callId] {
    const auto found = calls_.find(callId);
    if (found != calls_.end()) {
      found->second.Set(CallResult{false, json("The page did not answer.")});
    }
  });
  emit pageCall(callId, QString::fromStdString(function), QString::fromStdString(arguments.dump()));
  const CallResult result = co_await std::move(wait);
  // Erased before the throw, so that a failed call leaves no entry behind either.
  calls_.erase(callId);
  if (!result.ok) {
    throw PageScriptError(function + ": " +
                          (result.value.is_string() ? result.value.get<std::string>() : "failed"));
  }
  co_return result.value;
}

// The first waiter starts the one timer that all share. A second waiter arriving 200 ms later
// waits at most 300 ms more.
QCoro::Task<> WebBridge::FirstPaintAsync() {
  if (!firstPaintWait_.IsSet() && !firstPaintTimerStarted_) {
    firstPaintTimerStarted_ = true;
    QTimer::singleShot(FirstPaintWaitMs, this, [this] { firstPaintWait_.Set(false); });
  }
  co_await firstPaintWait_.WaitAsync();
}

void WebBridge::ready() {
  // A page that has loaded again will not finish the pieces its predecessor began.
  pieces_.Clear();
  if (!readyOnce_) {
    readyOnce_ = true;
    if (onFirstReady_) {
      onFirstReady_();
    }
    return;
  }
  if (renderer_ != nullptr) {
    renderer_->PageReady();
  }
}

void WebBridge::ReportTooLarge(qsizetype most, const char* limit) const {
  std::cerr << "An event larger than the window may send was refused." << std::endl;
  // The English locale fixes the digit grouping, as in 1,048,576, to match the English sentence.
  if (refusalListener_) {
    refusalListener_(std::string(RefusedText) + "it is longer than " +
                     QLocale(QLocale::English).toString(most).toStdString() + " characters, " + limit + ".");
  }
}

void WebBridge::ReportRefusedChange(int handlerId, const std::string& reason) const {
  // Other covers clicks and ids that no handler has; these refusals stay silent for the user.
  if (refusalListener_ && renderer_ != nullptr &&
      renderer_->ValueChangeHandler(handlerId) != Renderer::ValueChange::Other) {
    refusalListener_(std::string(RefusedText) + reason);
  }
}

bool WebBridge::dispatch(int handlerId, const QString& valueJson) {
  if (valueJson.size() > MaxEventSize) {
    ReportTooLarge(MaxEventSize, "the most that one message from the window may carry");
    return false;
  }
  return DispatchWhole(handlerId, valueJson);
}

bool WebBridge::dispatchPiece(int handlerId, int transferId, int offset, int total, const QString& piece) {
  EventPieces::Result result = pieces_.Add(handlerId, transferId, offset, total, piece);
  switch (result.outcome) {
    case EventPieces::Outcome::Incomplete:
      return true;
    case EventPieces::Outcome::Complete: {
      // The joined text may exceed MaxEventSize, so it skips dispatch and its size check, but
      // nesting and handler are still checked.
      const bool accepted = DispatchWhole(handlerId, result.text);
      WipeText(result.text);
      return accepted;
    }
    case EventPieces::Outcome::TooLarge:
      ReportTooLarge(EventPieces::MaxTotalSize, "the most that the window can hand over at once");
      return false;
    case EventPieces::Outcome::Refused:
      break;
  }
  std::cerr << "A malformed piece of an event was refused." << std::endl;
  ReportRefusedChange(handlerId, std::string(IncompleteReason));
  return false;
}

bool WebBridge::DispatchWhole(int handlerId, const QString& valueJson) {
  if (renderer_ == nullptr) {
    return false;
  }
  std::optional<json> value = ParsePageValue(valueJson);
  if (!value) {
    ReportRefusedChange(handlerId, std::string(UnreadableReason));
    return false;
  }
  const bool accepted = renderer_->Dispatch(handlerId, *value);
  // The handler has a copy of its own, which it wipes when it is done.
  WipeStrings(*value);
  if (!accepted) {
    std::cerr << "An event for a handler that is not on screen was refused." << std::endl;
    ReportRefusedChange(
        handlerId, std::string(renderer_->ValueChangeHandler(handlerId) == Renderer::ValueChange::NotTaking
                                   ? NotTakingReason
                                   : GoneReason));
  }
  return accepted;
}

void WebBridge::callResult(int callId, bool ok, const QString& valueJson) {
  const auto found = calls_.find(callId);
  // An oversized answer is dropped here, and its call then ends by the time-out. An unreadable one
  // counts as null and keeps its ok flag.
  if (found == calls_.end() || valueJson.size() > MaxEventSize) {
    return;
  }
  std::optional<json> value = ParsePageValue(valueJson);
  found->second.Set(CallResult{ok, value ? std::move(*value) : json()});
}

void WebBridge::updateWindowSize() {
  if (windowSizeListener_) {
    windowSizeListener_();
  }
}

void WebBridge::closeWindow() { emit closeRequested(); }

void WebBridge::painted() {
  if (!paintedOnce_) {
    paintedOnce_ = true;
    // Slots of firstPaint run before the waiters go on.
    emit firstPaint();
    // The waiters resume inside Set.
    firstPaintWait_.Set(true);
  }
}

}  // namespace Tavri::App::PasswordManager::Components
