/*
 * Mounts the inbox page on a test renderer with two seeded items, then checks how the main screen
 * redraws and how the splitter bar's value reaches the persistent state and the drawn style. The
 * tests dispatch an event or start a cascade by hand, let the queued work settle, and read the
 * result from the state, the log or the rendered tree.
 */
#include "app/views/MainScreenView.h"

#include <gtest/gtest.h>

#include <QCoreApplication>

#include "app/service/UiTestFixture.h"
#include "app/views/Inbox.h"

namespace Tavri::App::PasswordManager::Components {
namespace {

class MainScreenViewTest : public Testing::UiTestFixture {
 protected:
  MainScreenViewTest() {
    SeedAndReload({"a", "b"});
    renderer_.MountRoot(std::make_unique<Inbox>());
    Settle();
  }
  // Runs the queued renders and the hooks they start.
  void Settle() {
    // A hook run by the event loop can queue another render, so one pass may not be enough; five
    // rounds bound the wait.
    for (int i = 0; i < 5; ++i) {
      renderer_.Flush();
      QCoreApplication::processEvents();
    }
  }
  // Takes the component names from the log, in log order, starting at logRead_. The 18-character
  // marker is skipped and the name ends at the next tag separator.
  std::vector<std::string> RenderOrder() {
    std::vector<std::string> order;
    for (size_t i = logRead_; i < log_.size(); ++i) {
      const auto at = log_[i].find("Render requested: ");
      if (at == std::string::npos) continue;
      const auto start = at + std::string("Render requested: ").size();
      order.push_back(log_[i].substr(start, log_[i].find(VorkelComponentBase::TagSeparator, start) - start));
    }
    return order;
  }
};

TEST_F(MainScreenViewTest, TheScreenRegistersItselfAndCascadesToListThenDetails) {
  auto* view = app_.Vm().MainScreenVm().View();
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(view->ClassName(), "MainScreenView");
  ForgetLog();
  view->StateChangedCascade();
  EXPECT_EQ(RenderOrder(),
            (std::vector<std::string>{"MainScreenView", "ListView", "DetailsView", "SecretView"}));
  EXPECT_NE(renderer_.PageText().find("2 items"), std::string::npos);
}

TEST_F(MainScreenViewTest, TheBarWritesTheListWidthAndTheScreenDrawsIt) {
  EXPECT_EQ(app_.State().PersistentState().ListWidth(), 50.0);
  const auto bar = renderer_.FindHandler("splitter-bar", "update:modelValue");
  ASSERT_TRUE(bar.has_value());
  ASSERT_TRUE(renderer_.Dispatch(*bar, 150.0));
  Settle();
  EXPECT_EQ(app_.State().PersistentState().ListWidth(), 100.0) << "a move is clamped";
  // The handler is looked up afresh, since settling may have replaced the tree that the first one
  // came from.
  ASSERT_TRUE(renderer_.Dispatch(*renderer_.FindHandler("splitter-bar", "update:modelValue"), 30.5));
  Settle();
  EXPECT_EQ(app_.State().PersistentState().ListWidth(), 30.5);
  EXPECT_NE(renderer_.ResolvedTree().dump().find("flex: 0 0 30.5%"), std::string::npos);

  // A width from the state file is held to the same bounds.
  app_.State().PersistentState().SetListWidth(-1e300);
  // The width was set on the state with no event behind it, so the cascade asks for the redraw.
  app_.Vm().MainScreenVm().View()->StateChangedCascade();
  Settle();
  EXPECT_NE(renderer_.ResolvedTree().dump().find("flex: 0 0 0%"), std::string::npos);
}

TEST_F(MainScreenViewTest, PointerEventsOverTheScreenNeverStartADrag) {
  ASSERT_TRUE(renderer_.Dispatch(*renderer_.FindHandler("splitter-bar", "update:modelValue"), 40.0));
  Settle();
  EXPECT_FALSE(app_.State().MainDivider().IsDrag());
  EXPECT_EQ(app_.State().LeftMenuWidth(), 700.0F);
}

}  // namespace
}  // namespace Tavri::App::PasswordManager::Components
