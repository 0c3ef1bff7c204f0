/*
 * Drives the bridge as the page would, by calling its invokable methods, and watches the signals
 * it emits. Real renderers mount small components, whose fields show whether a handler ran. Events
 * need a handler id, which exists only after ready has mounted the root and a flush has drawn it.
 * Coroutines here run up to their first wait when called and resume inside the bridge's answer, so
 * most results can be checked on the next line without an event loop.
 */
#include "app/runtime/WebBridge.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <functional>
#include <memory>
#include <optional>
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
  // Null until a click is taken, which is how the tests tell a refusal. The lambda gets its own
  // copy of the value, so the wipe after the handler leaves this one intact.
  json received;
  ViewNode Render(RenderContext&) override {
    return ViewNode("VBtn").TestId("button").On("click", [this](json value) { received = std::move(value); });
  }
};

class WebBridgeTest : public testing::Test {
 protected:
  // The root is mounted in the first ready, as in the application, so a test must call ready
  // before it looks for handlers.
  WebBridgeTest() {
    bridge_.SetRenderer(&renderer_);
    bridge_.SetOnFirstReady([this] {
      button_ = &static_cast<Button&>(renderer_.MountRoot(std::make_unique<Button>()));
      // Draws at once, so the patch has been sent when ready returns.
      renderer_.Flush();
    });
  }

  WebBridge bridge_;
  // Declared after bridge_, which it is built on, and therefore destroyed before it.
  Renderer renderer_{bridge_};
  Button* button_ = nullptr;
};

TEST_F(WebBridgeTest, ThePageGetsItsTreesOnReadyAndAgainWhenItLoadsAgain) {
  QSignalSpy patches(&bridge_, &WebBridge::patch);
  bridge_.ready();
  // Mounting sends the first patch; the second ready mounts nothing and goes to the renderer's
  // PageReady instead.
  ASSERT_EQ(patches.count(), 1);
  EXPECT_NE(patches[0][0].toString().indexOf(QStringLiteral("\"button\"")), -1);
  bridge_.ready();
  EXPECT_EQ(patches.count(), 2) << "a page that loaded again is sent everything";
}

TEST_F(WebBridgeTest, OnlyWellFormedEventsForHandlersOnScreenAreTaken) {
  bridge_.ready();
  const int id = *renderer_.FindHandler("button", "click");
  EXPECT_FALSE(bridge_.dispatch(id, QStringLiteral("{not json")));
  // One character over the limit, made of digits only, so that size and not syntax is the reason
  // for the refusal.
  EXPECT_FALSE(bridge_.dispatch(id, QString(WebBridge::MaxEventSize + 1, QLatin1Char('1'))));
  // The button has the only handler on screen, so the next id belongs to none.
  EXPECT_FALSE(bridge_.dispatch(id + 1, QStringLiteral("1")));
  EXPECT_TRUE(button_->received.is_null());
  EXPECT_TRUE(bridge_.dispatch(id, QStringLiteral("{\"key\":\"Enter\"}")));
  EXPECT_EQ(button_->received, json({{"key", "Enter"}}));
}

TEST_F(WebBridgeTest, ValuesNestedTooDeeplyAreRefusedBeforeTheyAreParsed) {
  bridge_.ready();
  const int id = *renderer_.FindHandler("button", "click");
  // nested(3) gives "[[[]]]". The checks below sit on both sides of the limit: 17 levels are
  // refused and 16 are taken.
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
  // The lambda captures nothing and takes references as parameters: captures would live in the
  // lambda object and not in the coroutine's frame.
  auto call = [](WebBridge& bridge, std::string& out) -> QCoro::Task<> {
    const json value = co_await bridge.InvokeAsync(std::string("measureWindowSize"), json::array_t());
    out = value.dump();
  };
  auto running = call(bridge_, failure);
  // The call has already emitted its signal, so its id can be read from the spy.
  bridge_.callResult(calls[0][0].toInt(), true, nested(200000));
  // The text starts out empty, so "null" also proves that the call completed.
  EXPECT_EQ(failure, "null") << "a call's answer nested too deeply counts as no value";
}

TEST_F(WebBridgeTest, AnEventInPiecesArrivesWholeAndOneTooLargeIsReported) {
  bridge_.ready();
  std::vector<std::string> refusals;
  bridge_.SetRefusalListener([&refusals](const std::string& message) { refusals.push_back(message); });
  const int id = *renderer_.FindHandler("button", "click");
  // One and a half messages: 1,572,864 letters, and 1,572,866 characters with the JSON quotes.
  // Each half has 786,433 and fits into one message.
  const std::string text(WebBridge::MaxEventSize * 3 / 2, 'n');
  const QString event = QString::fromStdString(json(text).dump());
  EXPECT_FALSE(bridge_.dispatch(id, event)) << "too long for one message";
  ASSERT_EQ(refusals.size(), 1u);
  EXPECT_EQ(
      refusals[0],
      "The change was not taken: it is longer than 1,048,576 characters, the most that one message from "
      "the window may carry.");
  // The refused single message must not have reached the handler before the pieces do.
  EXPECT_TRUE(button_->received.is_null());
  const int total = static_cast<int>(event.size());
  const int half = total / 2;
  EXPECT_TRUE(bridge_.dispatchPiece(id, 1, 0, total, event.left(half)));
  EXPECT_TRUE(bridge_.dispatchPiece(id, 1, half, total, event.mid(half)));
  EXPECT_EQ(button_->received, json(text));

  // The announced total decides, not the piece: a single character is refused when it claims to
  // open an event of 33,554,433.
  EXPECT_FALSE(bridge_.dispatchPiece(id, 2, 0, EventPieces::MaxTotalSize + 1, QStringLiteral("[")));
  ASSERT_EQ(refusals.size(), 2u);
  EXPECT_EQ(refusals[1],
            "The change was not taken: it is longer than 33,554,432 characters, the most that the window can "
            "hand over at once.");
  // A transfer that starts at offset 1 lacks its beginning. The id is a click handler's, so the
  // refusal is not passed to the listener.
  EXPECT_FALSE(bridge_.dispatchPiece(id, 3, 1, total, QStringLiteral("1"))) << "malformed: not for the user";
  EXPECT_EQ(refusals.size(), 2u);
  // Each half is exactly as large as one message may be, so neither piece fails on its size.
  const QString deep =
      QString(WebBridge::MaxEventSize, QLatin1Char('[')) + QString(WebBridge::MaxEventSize, QLatin1Char(']'));
  // True only says that the piece was taken; the nesting is judged once the last one has arrived.
  EXPECT_TRUE(
      bridge_.dispatchPiece(id, 4, 0, static_cast<int>(deep.size()), deep.left(WebBridge::MaxEventSize)));
  EXPECT_FALSE(bridge_.dispatchPiece(id, 4, WebBridge::MaxEventSize, static_cast<int>(deep.size()),
                                     deep.mid(WebBridge::MaxEventSize)))
      << "a whole made of pieces is checked like any other event";
}

// A field and a button that the test can take off the screen or draw read-only.
class Form : public VorkelComponentBase {
 public:
  bool shown = true;
  bool readOnly = false;
  // Stays absent unless a change gets through, so each case can check that nothing was written.
  std::optional<std::string> text;
  ViewNode Render(RenderContext&) override {
    ViewNode root("div");
    if (shown) {
      root.Child(
          ViewNode("VTextField")
              .TestId("field")
              .Prop("readonly", readOnly)
              .BindText("modelValue", text, [this](std::optional<std::string> typed) { text = typed; }));
      // The handler does nothing; it is there so that the button has a click id to send to.
      root.Child(ViewNode("VBtn").TestId("button").On("click", [] {}));
    }
    return root;
  }
};

// Each case draws the form, notes a handler id, changes the form and then sends to the noted id,
// as a page does whose event crosses a new render on its way. Changes of a field must reach the
// listener with their reason, while clicks and unknown ids are refused without a message.
TEST(WebBridgeRefusalTest, EveryRefusedChangeOfAFieldIsReportedWithItsReason) {
  enum class Change { Nothing, Hide, MakeReadOnly };
  struct Case {
    std::string what;
    std::string testId;
    std::string event;
    Change change;
    std::function<bool(WebBridge&, int)> send;
    // None when the listener must stay silent.
    std::optional<std::string_view> reason;
  };
  const auto value = [](WebBridge& bridge, int id) {
    return bridge.dispatch(id, QStringLiteral("\"typed\""));
  };
  const std::vector<Case> cases = {
      {"a field drawn read-only", "field", "update:modelValue", Change::MakeReadOnly, value,
       WebBridge::NotTakingReason},
      {"a field no longer on screen", "field", "update:modelValue", Change::Hide, value,
       WebBridge::GoneReason},
      {"an unreadable value", "field", "update:modelValue", Change::Nothing,
       [](WebBridge& bridge, int id) { return bridge.dispatch(id, QStringLiteral("\"open")); },
       WebBridge::UnreadableReason},
      {"a piece out of order", "field", "update:modelValue", Change::Nothing,
       [](WebBridge& bridge, int id) {
         // The transfer's first piece claims offset 5, so the start is missing. The total is just
         // over one message, the size for which pieces are meant.
         return bridge.dispatchPiece(id, 1, 5, WebBridge::MaxEventSize + 10, QStringLiteral("x"));
       },
       WebBridge::IncompleteReason},
      {"a click on a button no longer on screen", "button", "click", Change::Hide,
       [](WebBridge& bridge, int id) { return bridge.dispatch(id, QStringLiteral("null")); }, std::nullopt},
      {"a value for an id never handed out", "field", "update:modelValue", Change::Nothing,
       [](WebBridge& bridge, int id) { return bridge.dispatch(id + 1000, QStringLiteral("\"typed\"")); },
       std::nullopt},
  };
  // A new bridge and renderer for each case keep handler ids and refusals from carrying over.
  for (const Case& c : cases) {
    WebBridge bridge;
    Renderer renderer(bridge);
    Form* form = nullptr;
    bridge.SetRenderer(&renderer);
    bridge.SetOnFirstReady([&] { form = &static_cast<Form&>(renderer.MountRoot(std::make_unique<Form>())); });
    std::vector<std::string> refusals;
    bridge.SetRefusalListener([&refusals](const std::string& message) { refusals.push_back(message); });
    bridge.ready();
    renderer.Flush();
    // Has to be looked up before the change: afterwards the hidden field would have no handler to
    // find.
    const int id = *renderer.FindHandler(c.testId, c.event);
    form->shown = c.change != Change::Hide;
    form->readOnly = c.change == Change::MakeReadOnly;
    // Only queues the render; the flush below runs it, so the event meets the changed form.
    form->StateChanged();
    renderer.Flush();
    EXPECT_FALSE(c.send(bridge, id)) << c.what;
    EXPECT_FALSE(form->text) << c.what;
    if (c.reason) {
      ASSERT_EQ(refusals.size(), 1u) << c.what;
      EXPECT_EQ(refusals[0], std::string(WebBridge::RefusedText) + std::string(*c.reason)) << c.what;
    } else {
      EXPECT_TRUE(refusals.empty()) << c.what;
    }
    renderer.Clear();
  }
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
  // An answer for an id that no call has is ignored, and the real call goes on waiting.
  bridge_.callResult(callId + 7, true, QStringLiteral("\"not this one\""));
  EXPECT_FALSE(value);
  bridge_.callResult(callId, true, QStringLiteral("\"a=1\""));
  EXPECT_EQ(value, json("a=1"));

  std::string failure;
  auto failing = [](WebBridge& bridge, std::string& out) -> QCoro::Task<> {
    // Caught inside the coroutine, because nothing awaits its task and the test could not see the
    // exception otherwise.
    try {
      const json arguments = json::array({"x"});
      co_await bridge.InvokeAsync(std::string("clipboardWrite"), arguments);
    } catch (const PageScriptError& error) {
      out = error.what();
    }
  };
  auto second = failing(bridge_, failure);
  // The second call on the same spy, hence index 1. The reason travels as a JSON string and comes
  // back behind the function's name.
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
  // Runs whatever is already due, to show that the waiters are held by the missing paint and not
  // by a pending event.
  QCoreApplication::processEvents();
  EXPECT_FALSE(first);
  bridge_.painted();
  // Both waiters resume inside painted, without another turn of the event loop.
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
  // Only the timer can end this wait, so the event loop has to run.
  ASSERT_TRUE(Testing::RunUntil([&unpainted] { return unpainted; }));
  // Accepts 450 ms and more, which leaves room for timer inaccuracy while still proving that the
  // wait was not skipped.
  EXPECT_GE(timer.elapsed(), WebBridge::FirstPaintWaitMs - 50);
}

}  // namespace
}  // namespace Tavri::App::PasswordManager::Components
