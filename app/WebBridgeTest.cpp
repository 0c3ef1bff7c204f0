/*
 * Plays the page's side of the bridge: the tests call its invokable methods directly and watch its
 * signals with QSignalSpy. A real Renderer with one button stands behind it, so the first ready
 * mounts the button and dispatch reaches its click handler. No test runs the event loop, so an
 * answer has to resume its waiter inside callResult itself.
 */
#include "app/WebBridge.h"

#include <QSignalSpy>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "app/PageScriptError.h"
#include "app/Renderer.h"

namespace Tavri::App::PasswordManager::Components {
namespace {

using nlohmann::json;

class Button : public VorkelComponentBase {
 public:
  json received;
  ViewNode Render(RenderContext&) override {
    return ViewNode("VBtn").TestId("button").On("click", [this](json value) { received = std::move(value); });
  }
};

class WebBridgeTest : public testing::Test {
 protected:
  WebBridgeTest() {
    bridge_.SetRenderer(&renderer_);
    bridge_.SetOnFirstReady([this] {
      button_ = &static_cast<Button&>(renderer_.MountRoot(std::make_unique<Button>()));
      renderer_.Flush();
    });
  }

  WebBridge bridge_;
  // Built on bridge_, so it has to be declared after it; members are destroyed in reverse order,
  // the renderer first.
  Renderer renderer_{bridge_};
  Button* button_ = nullptr;
};

TEST_F(WebBridgeTest, ThePageGetsItsTreesOnReadyAndAgainWhenItLoadsAgain) {
  QSignalSpy patches(&bridge_, &WebBridge::patch);
  bridge_.ready();
  ASSERT_EQ(patches.count(), 1);
  EXPECT_NE(patches[0][0].toString().indexOf(QStringLiteral("\"button\"")), -1);
  bridge_.ready();
  EXPECT_EQ(patches.count(), 2) << "a page that loaded again is sent everything";
}

TEST_F(WebBridgeTest, OnlyWellFormedEventsForHandlersOnScreenAreTaken) {
  bridge_.ready();
  const int id = *renderer_.FindHandler("button", "click");
  EXPECT_FALSE(bridge_.dispatch(id, QStringLiteral("{not json")));
  // One character over the limit; a value of exactly MaxEventSize characters still passes the size
  // check.
  EXPECT_FALSE(bridge_.dispatch(id, QString(WebBridge::MaxEventSize + 1, QLatin1Char('1'))));
  // The button registers a single handler, so the next id belongs to nothing on screen.
  EXPECT_FALSE(bridge_.dispatch(id + 1, QStringLiteral("1")));
  EXPECT_TRUE(button_->received.is_null());
  EXPECT_TRUE(bridge_.dispatch(id, QStringLiteral("{\"key\":\"Enter\"}")));
  EXPECT_EQ(button_->received, json({{"key", "Enter"}}));
}

TEST_F(WebBridgeTest, APageFunctionAnswersWithItsValueOrFailsWithItsReason) {
  QSignalSpy calls(&bridge_, &WebBridge::pageCall);
  std::optional<json> value;
  // The lambda captures nothing and takes the test's locals by reference, so the suspended
  // coroutine does not depend on the closure object.
  auto call = [](WebBridge& bridge, std::optional<json>& out) -> QCoro::Task<> {
    out = co_await bridge.InvokeAsync(std::string("getCookie"), json::array_t());
  };
  auto first = call(bridge_, value);
  ASSERT_EQ(calls.count(), 1);
  EXPECT_EQ(calls[0][1].toString(), QStringLiteral("getCookie"));
  const int callId = calls[0][0].toInt();
  // No call has this id, so the answer is ignored and the first call goes on waiting.
  bridge_.callResult(callId + 7, true, QStringLiteral("\"not this one\""));
  EXPECT_FALSE(value);
  bridge_.callResult(callId, true, QStringLiteral("\"a=1\""));
  EXPECT_EQ(value, json("a=1"));

  std::string failure;
  auto failing = [](WebBridge& bridge, std::string& out) -> QCoro::Task<> {
    try {
      const json arguments = json::array({"x"});
      co_await bridge.InvokeAsync(std::string("clipboardWrite"), arguments);
    } catch (const PageScriptError& error) {
      out = error.what();
    }
  };
  auto second = failing(bridge_, failure);
  // The spy's second entry carries the id of this call.
  bridge_.callResult(calls[1][0].toInt(), false, QStringLiteral("\"Document is not focused.\""));
  EXPECT_EQ(failure, "clipboardWrite: Document is not focused.");
}

}  // namespace
}  // namespace Tavri::App::PasswordManager::Components
