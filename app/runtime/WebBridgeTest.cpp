#include "app/runtime/WebBridge.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/runtime/PageScriptError.h"
#include "app/runtime/Renderer.h"
#include "app/runtime/RuntimeTestSupport.h"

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
  EXPECT_FALSE(bridge_.dispatch(id, QString(WebBridge::MaxEventSize + 1, QLatin1Char('1'))));
  EXPECT_FALSE(bridge_.dispatch(id + 1, QStringLiteral("1")));
  EXPECT_TRUE(button_->received.is_null());
  EXPECT_TRUE(bridge_.dispatch(id, QStringLiteral("{\"key\":\"Enter\"}")));
  EXPECT_EQ(button_->received, json({{"key", "Enter"}}));
}

TEST_F(WebBridgeTest, ValuesNestedTooDeeplyAreRefusedBeforeTheyAreParsed) {
  bridge_.ready();
  const int id = *renderer_.FindHandler("button", "click");
  const auto nested = [](int depth) {
    return QString(depth, QLatin1Char('[')) + QString(depth, QLatin1Char(']'));
  };
  EXPECT_FALSE(bridge_.dispatch(id, nested(200000)));
  EXPECT_FALSE(bridge_.dispatch(id, nested(WebBridge::MaxEventDepth + 1)));
  EXPECT_TRUE(button_->received.is_null());
  EXPECT_TRUE(bridge_.dispatch(id, nested(WebBridge::MaxEventDepth)));
  EXPECT_TRUE(button_->received.is_array());

  QSignalSpy calls(&bridge_, &WebBridge::pageCall);
  std::string failure;
  auto call = [](WebBridge& bridge, std::string& out) -> QCoro::Task<> {
    const json value = co_await bridge.InvokeAsync(std::string("measureWindowSize"), json::array_t());
    out = value.dump();
  };
  auto running = call(bridge_, failure);
  bridge_.callResult(calls[0][0].toInt(), true, nested(200000));
  EXPECT_EQ(failure, "null") << "a call's answer nested too deeply counts as no value";
}

TEST_F(WebBridgeTest, AnEventInPiecesArrivesWholeAndOneTooLargeIsReported) {
  bridge_.ready();
  std::vector<std::string> refusals;
  bridge_.SetRefusalListener([&refusals](const std::string& message) { refusals.push_back(message); });
  const int id = *renderer_.FindHandler("button", "click");
  const std::string text(WebBridge::MaxEventSize * 3 / 2, 'n');
  const QString event = QString::fromStdString(json(text).dump());
  EXPECT_FALSE(bridge_.dispatch(id, event)) << "too long for one message";
  ASSERT_EQ(refusals.size(), 1u);
  EXPECT_EQ(refusals[0],
            "The change was not taken: it is longer than 33,554,432 characters, the most that the window can "
            "hand over at once.");
  EXPECT_TRUE(button_->received.is_null());
  const int total = static_cast<int>(event.size());
  const int half = total / 2;
  EXPECT_TRUE(bridge_.dispatchPiece(id, 1, 0, total, event.left(half)));
  EXPECT_TRUE(bridge_.dispatchPiece(id, 1, half, total, event.mid(half)));
  EXPECT_EQ(button_->received, json(text));

  EXPECT_FALSE(bridge_.dispatchPiece(id, 2, 0, EventPieces::MaxTotalSize + 1, QStringLiteral("[")));
  EXPECT_EQ(refusals.size(), 2u);
  EXPECT_FALSE(bridge_.dispatchPiece(id, 3, 1, total, QStringLiteral("1"))) << "malformed: not for the user";
  EXPECT_EQ(refusals.size(), 2u);
  const QString deep =
      QString(WebBridge::MaxEventSize, QLatin1Char('[')) + QString(WebBridge::MaxEventSize, QLatin1Char(']'));
  EXPECT_TRUE(
      bridge_.dispatchPiece(id, 4, 0, static_cast<int>(deep.size()), deep.left(WebBridge::MaxEventSize)));
  EXPECT_FALSE(bridge_.dispatchPiece(id, 4, WebBridge::MaxEventSize, static_cast<int>(deep.size()),
                                     deep.mid(WebBridge::MaxEventSize)))
      << "a whole made of pieces is checked like any other event";
}

TEST_F(WebBridgeTest, APageFunctionAnswersWithItsValueOrFailsWithItsReason) {
  QSignalSpy calls(&bridge_, &WebBridge::pageCall);
  std::optional<json> value;
  auto call = [](WebBridge& bridge, std::optional<json>& out) -> QCoro::Task<> {
    out = co_await bridge.InvokeAsync(std::string("getCookie"), json::array_t());
  };
  auto first = call(bridge_, value);
  ASSERT_EQ(calls.count(), 1);
  EXPECT_EQ(calls[0][1].toString(), QStringLiteral("getCookie"));
  const int callId = calls[0][0].toInt();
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
  bridge_.callResult(calls[1][0].toInt(), false, QStringLiteral("\"Document is not focused.\""));
  EXPECT_EQ(failure, "clipboardWrite: Document is not focused.");
}

TEST_F(WebBridgeTest, WorkThatWaitsForTheFirstPaintGoesOnAtItOrSoonWithoutIt) {
  auto wait = [](WebBridge& bridge, bool& out) -> QCoro::Task<> {
    co_await bridge.FirstPaintAsync();
    out = true;
  };
  bool first = false;
  bool second = false;
  auto firstWait = wait(bridge_, first);
  auto secondWait = wait(bridge_, second);
  QCoreApplication::processEvents();
  EXPECT_FALSE(first);
  bridge_.painted();
  EXPECT_TRUE(first);
  EXPECT_TRUE(second);
  bool late = false;
  auto lateWait = wait(bridge_, late);
  EXPECT_TRUE(late) << "after the first paint nothing waits";

  // A window that never paints (started minimised) holds nobody up for more than the wait.
  WebBridge hidden;
  bool unpainted = false;
  QElapsedTimer timer;
  timer.start();
  auto hiddenWait = wait(hidden, unpainted);
  ASSERT_TRUE(Testing::RunUntil([&unpainted] { return unpainted; }));
  EXPECT_GE(timer.elapsed(), WebBridge::FirstPaintWaitMs - 50);
}

}  // namespace
}  // namespace Tavri::App::PasswordManager::Components
