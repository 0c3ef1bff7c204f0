/*
 * Numbers each call of a page function and keeps its waiting coroutine's entry in calls_ until
 * callResult or a timer settles it. What the page sends as JSON text is checked for size and
 * syntax before it is used. Until SetRenderer has been called, dispatch refuses its events and a
 * repeated ready does nothing.
 */
#include "app/WebBridge.h"

#include <QTimer>
#include <iostream>

#include "app/PageScriptError.h"
#include "app/Renderer.h"

namespace Tavri::App::PasswordManager::Components {

using nlohmann::json;

WebBridge::WebBridge(QObject* parent) : QObject(parent) {}

void WebBridge::SendPatch(const json& patchTree) {
  // Invalid UTF-8 in the tree becomes a replacement character; with the default handler dump would
  // throw.
  emit patch(QString::fromStdString(patchTree.dump(-1, ' ', false, json::error_handler_t::replace)));
}

QCoro::Task<json> WebBridge::InvokeAsync(std::string function, json arguments) {
  const int callId = nextCallId_++;
  OneShot<CallResult>& call = calls_[callId];
  // The wait starts before pageCall goes out, so an answer that comes during the emit finds its
  // entry.
  QCoro::Task<CallResult> wait = call.WaitAsync();
  QTimer::singleShot(PageCallTimeoutMs, this, [this, callId] {
    // A call that was answered has left calls_ by now, so its timer finds nothing to do.
    const auto found = calls_.find(callId);
    if (found != calls_.end()) {
      found->second.Set(CallResult{false, json("The page did not answer.")});
    }
  });
  emit pageCall(callId, QString::fromStdString(function), QString::fromStdString(arguments.dump()));
  const CallResult result = co_await std::move(wait);
  calls_.erase(callId);
  if (!result.ok) {
    throw PageScriptError(function + ": " +
                          (result.value.is_string() ? result.value.get<std::string>() : "failed"));
  }
  co_return result.value;
}

void WebBridge::ready() {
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

bool WebBridge::dispatch(int handlerId, const QString& valueJson) {
  if (renderer_ == nullptr || valueJson.size() > MaxEventSize) {
    return false;
  }
  const json value = json::parse(valueJson.toStdString(), nullptr, false);
  if (value.is_discarded()) {
    return false;
  }
  const bool accepted = renderer_->Dispatch(handlerId, value);
  if (!accepted) {
    std::cerr << "An event for a handler that is not on screen was refused." << std::endl;
  }
  return accepted;
}

// An oversized answer is dropped, which leaves its call to the timeout. An answer that is not JSON
// counts as null; with ok false the caller then gets "failed" as the reason.
void WebBridge::callResult(int callId, bool ok, const QString& valueJson) {
  const auto found = calls_.find(callId);
  if (found == calls_.end() || valueJson.size() > MaxEventSize) {
    return;
  }
  json value = json::parse(valueJson.toStdString(), nullptr, false);
  if (value.is_discarded()) {
    value = json();
  }
  found->second.Set(CallResult{ok, std::move(value)});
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
    emit firstPaint();
  }
}

}  // namespace Tavri::App::PasswordManager::Components
