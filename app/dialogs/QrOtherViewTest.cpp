/*
 * Checks the view behind the "back" and "new-user" modes: what it draws, and that its button ends
 * a running request. The first test renders a dialog directly and searches the returned tree with
 * two recursive helpers. The second goes through the service: it opens the dialog, leaves a wait
 * for input running, switches the view and clicks the button.
 */
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/dialogs/QrCommandDialog.h"
#include "app/service/ApplicationService.h"
#include "app/service/WindowTestFixture.h"

namespace Tavri::App::PasswordManager::Components {
namespace {

// Collects in tree order, so the Android image comes before the iPhone one. The pointers lead into
// the tree, which must outlive the list.
void CollectImages(const ViewNode& node, std::vector<const ViewNode*>& images) {
  if (node.Element() == "img") images.push_back(&node);
  for (const ViewNode& child : node.ChildNodes()) CollectImages(child, images);
}

// Looks at the node and all its descendants. An img is exempt, since its src holds the drawn
// picture.
bool HasAddressProp(const ViewNode& node) {
  for (const char* name : {"href", "to", "src"}) {
    if (node.Element() != "img" && node.Props().contains(name)) return true;
  }
  for (const ViewNode& child : node.ChildNodes()) {
    if (HasAddressProp(child)) return true;
  }
  return false;
}

class QrOtherViewTest : public Testing::WindowFixture {
 protected:
  // A wait that the test left running ends before its result's storage goes.
  void TearDown() override { Service().PerformCancelQrCodePolling(); }

  // The waiting coroutine writes its result here through a reference. Declared before waiting_, so
  // it is destroyed after it.
  std::optional<ApplicationService::StringResult> input_;
  QCoro::Task<> waiting_;
};

// The view that no path shows: two different images that both name one download address, and nothing that
// the page would have to open.
TEST_F(QrOtherViewTest, ShowsTwoDifferentImagesLeadingToOneTargetWithoutAnAddressToOpen) {
  for (const std::string mode : {"back", "new-user"}) {
    QrCommandDialog dialog;
    dialog.SetApp(&Service());
    dialog.SetDisplayMode(mode);
    RenderContext context(renderer_, dialog);
    // Kept in a local, because view and images point into it until the end of the loop body.
    const ViewNode tree = dialog.Render(context);
    const ViewNode* view = tree.FindByTestId("qr-other-view");
    ASSERT_NE(view, nullptr) << mode;
    std::vector<const ViewNode*> images;
    CollectImages(*view, images);
    ASSERT_EQ(images.size(), 2U) << mode;
    const std::string first = images[0]->Props().value("src", "");
    const std::string second = images[1]->Props().value("src", "");
    EXPECT_TRUE(first.starts_with("data:image/png;base64,")) << mode;
    EXPECT_TRUE(second.starts_with("data:image/png;base64,")) << mode;
    EXPECT_NE(first, second) << mode;
    for (const char* link : {"qr-other-android", "qr-other-iphone"}) {
      const ViewNode* node = view->FindByTestId(link);
      ASSERT_NE(node, nullptr) << link;
      EXPECT_EQ(node->Props().value("data-target", ""), QrCommandDialog::AppDownloadTarget) << link;
    }
    EXPECT_FALSE(HasAddressProp(*view)) << mode;
    ASSERT_NE(view->FindByTestId("qr-other-ok"), nullptr) << mode;
  }
}

// Its button closes the dialog, and the session's request must not go on waiting behind a closed dialog.
TEST_F(QrOtherViewTest, ItsButtonEndsTheRequestAsCancelDoes) {
  MountDialogHost();
  Testing::Await(Service().ShowQrCodeWindowAsync("", "qr"));
  // Captures nothing and takes what it needs as parameters: those live in the coroutine's frame,
  // while captures would go with the lambda object. Both references lead to objects that outlive
  // this test body.
  auto wait = [](ApplicationService& app,
                 std::optional<ApplicationService::StringResult>& out) -> QCoro::Task<> {
    out = co_await app.GetUserInputAsync("code?");
  };
  // Stored and not awaited, since it stays pending until the button is clicked.
  waiting_ = wait(Service(), input_);
  Settle();
  ASSERT_NE(Service().QrCommandDialog(), nullptr);
  Service().QrCommandDialog()->SetDisplayMode("back");
  // Setting the mode only stores it; this call asks for the render that puts the new view on
  // screen.
  Service().QrCommandDialog()->StateChanged();
  Settle();
  ASSERT_TRUE(OnScreen("qr-other-view"));

  ASSERT_TRUE(Fire("qr-other-ok"));
  // Filled only once GetUserInputAsync has returned, so a value here proves that the wait has
  // ended.
  ASSERT_TRUE(input_) << "the wait for the code still runs";
  EXPECT_TRUE(input_->IsError());
  EXPECT_EQ(input_->Message(), std::string(ApplicationService::InputCancelledText));
  EXPECT_TRUE(Service().QrDialogReference()->IsClosed());
  EXPECT_TRUE(Testing::Await(Service().QrDialogReference()->ResultAsync()).Cancelled);
  // The cancelled text takes the place of "failed", so the service reports the click as the user's
  // own choice.
  EXPECT_EQ(Service().FailureMessage("failed", "nothing happened."),
            std::string(ApplicationService::UserCancelledText) + "nothing happened.");
}

}  // namespace
}  // namespace Tavri::App::PasswordManager::Components
