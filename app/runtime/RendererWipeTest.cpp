// Whether the texts that a screen showed or that the page sent are overwritten before their memory is
// freed (FreedTextWatch searches every block freed while a step runs).
#include <openssl/crypto.h>

#include <QCoreApplication>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/runtime/RenderContext.h"
#include "app/runtime/Renderer.h"
#include "app/runtime/WebBridge.h"
#include "testing/FreedTextWatch.h"

namespace Tavri::App::PasswordManager::Components {
namespace {

// Longer than a string holds within itself, and found nowhere else.
const std::string kSecret = "secret-4711-shown-or-typed-Qz";

int FreedHoldingSecret(const std::function<void()>& step) {
  return Tavri::Testing::FreedHolding(kSecret, step);
}

// Shows the secret as a prop, as a text or in a child, or nothing; a field takes typed text.
class Screen : public VorkelComponentBase {
 public:
  class Shown : public VorkelComponentBase {
   public:
    ViewNode Render(RenderContext&) override { return ViewNode("span").Child(std::string(kSecret)); }
  };
  enum class Show { Nothing, Prop, Text, Child };
  Show show = Show::Nothing;
  std::optional<std::string> typed;
  ~Screen() override { WipeTyped(); }
  void WipeTyped() {
    if (typed) OPENSSL_cleanse(typed->data(), typed->size());
  }
  ViewNode Render(RenderContext& context) override {
    ViewNode root("div");
    root.Child(ViewNode("VTextarea")
                   .TestId("field")
                   .BindText("modelValue", std::nullopt, [this](std::optional<std::string> text) {
                     WipeTyped();
                     typed = std::move(text);
                   }));
    if (show == Show::Prop) root.Child(ViewNode("div").Prop("data-qr", std::string(kSecret)));
    if (show == Show::Text) root.Child(ViewNode("div").Child(std::string(kSecret)));
    if (show == Show::Child) root.Child(context.Child<Shown>("shown"));
    // More of the screen after the secret, as a real screen has: the text sent grows past it.
    root.Child(ViewNode("p").Child(std::string(4000, '.')));
    return root;
  }
};

class RendererWipeTest : public testing::Test {
 protected:
  RendererWipeTest() {
    bridge_.SetRenderer(&renderer_);
    bridge_.SetOnFirstReady(
        [this] { screen_ = &static_cast<Screen&>(renderer_.MountRoot(std::make_unique<Screen>())); });
    bridge_.ready();
    renderer_.Flush();
  }
  void Show(Screen::Show show) {
    screen_->show = show;
    screen_->StateChanged();
    renderer_.Flush();
  }

  WebBridge bridge_;
  Renderer renderer_{bridge_};
  Screen* screen_ = nullptr;
};

TEST_F(RendererWipeTest, AShownTextIsWipedWhereverItsCopiesAreFreed) {
  struct Case {
    const char* what;
    Screen::Show show;
  };
  const std::vector<Case> cases = {
      {"a prop", Screen::Show::Prop},
      {"a text", Screen::Show::Text},
      {"a child component's text", Screen::Show::Child},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FreedHoldingSecret([&] { Show(c.show); }), 0) << c.what << " drawn";
    EXPECT_EQ(FreedHoldingSecret([&] { bridge_.ready(); }), 0) << c.what << " sent again to a reloaded page";
    EXPECT_EQ(FreedHoldingSecret([&] { Show(Screen::Show::Nothing); }), 0) << c.what << " gone";
  }
  Show(Screen::Show::Child);
  EXPECT_EQ(FreedHoldingSecret([&] { renderer_.Clear(); }), 0) << "at the end of the run";
}

TEST_F(RendererWipeTest, ATypedTextIsWipedOnceItsEventHasBeenHandled) {
  const int field = *renderer_.FindHandler("field", "update:modelValue");
  const QString event = QString::fromStdString(nlohmann::json(kSecret).dump());
  EXPECT_EQ(FreedHoldingSecret([&] {
              EXPECT_TRUE(bridge_.dispatch(field, event));
              renderer_.Flush();
            }),
            0);
  EXPECT_EQ(screen_->typed, kSecret);
  const std::string pasted = kSecret + std::string(WebBridge::MaxEventSize, ' ');
  const QString large = QString::fromStdString(nlohmann::json(pasted).dump());
  const int length = static_cast<int>(large.size());
  const int half = length / 2;
  EXPECT_EQ(FreedHoldingSecret([&] {
              EXPECT_TRUE(bridge_.dispatchPiece(field, 1, 0, length, large.left(half)));
              EXPECT_TRUE(bridge_.dispatchPiece(field, 1, half, length, large.mid(half)));
              renderer_.Flush();
            }),
            0)
      << "an event in pieces";
  EXPECT_EQ(screen_->typed, pasted);
}

}  // namespace
}  // namespace Tavri::App::PasswordManager::Components
