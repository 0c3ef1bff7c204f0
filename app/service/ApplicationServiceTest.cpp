/*
 * Checks the service as seen by the session and by the user, with dialogs rendered into a tree
 * whose handlers the tests fire. A call that waits for the user is started in a small coroutine
 * that stores its result in an optional or a flag; the test first sees that it is still unset,
 * then presses a button, dismisses or cancels, and looks at the result. The QR window comes first,
 * followed by message boxes, the busy popover, navigation, the limit of one service for each
 * singleton, and the authentication state.
 */
#include "app/service/ApplicationService.h"

#include <QDateTime>
#include <optional>
#include <string>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "app/dialogs/QrCommandDialog.h"
#include "app/service/AuthStateProvider.h"
#include "app/service/WindowTestFixture.h"
#include "common/proto/Errors.h"
#include "vault/PwmContext.h"
#include "vault/VaultNames.h"

namespace Tavri::App::PasswordManager::Components {
namespace {

using nlohmann::json;
using testing::HasSubstr;
using testing::Not;

class ApplicationServiceTest : public Testing::WindowFixture {
 protected:
  // The QR window and the message boxes can be found in the rendered tree only with a dialog host
  // mounted.
  void SetUp() override { MountDialogHost(); }

  // Starts a wait for the pairing code; its result once the wait ends.
  std::optional<ApplicationService::StringResult>& StartInput() {
    // Clears the last result, starts the wait and lets it run as far as it can. The returned
    // reference is to input_ itself, so a second call also changes what an earlier reference
    // shows.
    input_.reset();
    // Captures nothing: the coroutine outlives this lambda, and captures would be gone with it,
    // while its parameters are kept.
    auto run = [](ApplicationService& app,
                  std::optional<ApplicationService::StringResult>& out) -> QCoro::Task<> {
      out = co_await app.GetUserInputAsync("code?");
    };
    runner_ = run(Service(), input_);
    Settle();
    return input_;
  }

  std::optional<ApplicationService::StringResult> input_;
  // Declared after input_, so the task is destroyed before the result it writes to.
  QCoro::Task<> runner_;
};

TEST_F(ApplicationServiceTest, TheQrWindowIsOpenWhenTheShowCompletesAndShowsTheTextAsAQrCode) {
  // Awaiting this returns while the window is still open, since it waits for the show and not for
  // the close. The session can thus go on to ask for the code.
  Testing::Await(Service().ShowQrCodeWindowAsync("ignored title", "cmd=keyop&x=1"));
  ASSERT_NE(Service().QrCommandDialog(), nullptr);
  EXPECT_FALSE(Service().QrDialogReference()->IsClosed());
  EXPECT_EQ(Service().QrCommandDialog()->QrCodeString(), "cmd=keyop&x=1");
  const std::optional<json> image = Node("qr-code");
  ASSERT_TRUE(image);
  EXPECT_THAT((*image)["p"]["src"].get<std::string>(), testing::StartsWith("data:image/png;base64,"));
  EXPECT_EQ((*image)["p"]["width"], QrCommandDialog::QrSize);
  EXPECT_THAT(renderer_.PageText(), Not(HasSubstr("ignored title")));
}

TEST_F(ApplicationServiceTest, TheQrWindowIgnoresEscapeAndOutsideClicks) {
  Testing::Await(Service().ShowQrCodeWindowAsync("", "qr"));
  const std::optional<json> frame = Node("dialog");
  ASSERT_TRUE(frame);
  EXPECT_EQ((*frame)["p"]["persistent"], true);
  EXPECT_EQ((*frame)["p"]["maxWidth"], 600) << "no wide empty frame around the code";
  // The frame has no handler at all, so a close event from the page would have nowhere to go. The
  // message boxes do have one, and the tests below use it to dismiss them.
  EXPECT_FALSE(frame->contains("on")) << "nothing but Cancel or the session's hide closes it";
}

TEST_F(ApplicationServiceTest, TheTypedCodeReachesTheSessionTrimmedAndLowerCasedAndOnlyOnce) {
  Testing::Await(Service().ShowQrCodeWindowAsync("", "qr"));
  auto& result = StartInput();
  ASSERT_TRUE(OnScreen("pairing-code"));
  EXPECT_FALSE(result);
  ASSERT_TRUE(Fire("pairing-code", "update:modelValue", "  AbC-12 "));
  ASSERT_TRUE(Fire("qr-continue"));
  ASSERT_TRUE(result);
  ASSERT_TRUE(result->IsSuccess());
  EXPECT_EQ(result->Data()->StringValue(), "abc-12");
  EXPECT_TRUE(OnScreen("qr-wait-view"));
  // The wait has already ended with the first code, so a further one finds nobody waiting and must
  // not replace the result.
  Service().ContinueWithUserInput("second");
  EXPECT_EQ(result->Data()->StringValue(), "abc-12");

  // A hide by the session counts as a normal close, with true as its data, and is told from the
  // user's Cancel by the Cancelled flag.
  Service().HideQrCodeWindow("done");
  Settle();
  EXPECT_TRUE(Service().QrDialogReference()->IsClosed());
  EXPECT_FALSE(OnScreen("qr-dialog"));
  const DialogResult closed = Testing::Await(Service().QrDialogReference()->ResultAsync());
  EXPECT_FALSE(closed.Cancelled);
  EXPECT_EQ(closed.Data, true);
}

// An empty code can only fail the pairing: neither Continue nor Enter hands one over.
TEST_F(ApplicationServiceTest, AnEmptyPairingCodeCannotBeHandedOver) {
  Testing::Await(Service().ShowQrCodeWindowAsync("", "qr"));
  auto& result = StartInput();
  // The double braces make a JSON object with one key, the shape of the page's keyboard event.
  const json enter = {{"key", "Enter"}};
  EXPECT_EQ((*Node("qr-continue"))["p"]["disabled"], true);
  ASSERT_TRUE(Fire("pairing-code", "keydown", enter));
  // Three blanks trim to nothing, so they count as empty for the button and for Enter alike.
  ASSERT_TRUE(Fire("pairing-code", "update:modelValue", "   "));
  EXPECT_EQ((*Node("qr-continue"))["p"]["disabled"], true);
  ASSERT_TRUE(Fire("pairing-code", "keydown", enter));
  EXPECT_FALSE(result);
  EXPECT_TRUE(OnScreen("qr-input-view"));

  ASSERT_TRUE(Fire("pairing-code", "update:modelValue", " Ab1 "));
  EXPECT_EQ((*Node("qr-continue"))["p"]["disabled"], false);
  // Enter takes the same way as Continue and delivers the code trimmed and lower-cased: " Ab1 "
  // becomes "ab1".
  ASSERT_TRUE(Fire("pairing-code", "keydown", enter));
  ASSERT_TRUE(result);
  EXPECT_EQ(result->Data()->StringValue(), "ab1");
}

TEST_F(ApplicationServiceTest, CancelClosesTheQrWindowAndEndsAWaitForTheCode) {
  Testing::Await(Service().ShowQrCodeWindowAsync("", "qr"));
  auto& result = StartInput();
  ASSERT_TRUE(Fire("qr-cancel"));
  // The wait must end with the cancel itself; otherwise the session would stay stuck on a window
  // that is gone.
  ASSERT_TRUE(result);
  EXPECT_TRUE(result->IsError());
  EXPECT_EQ(result->Message(), std::string(ApplicationService::InputCancelledText));
  EXPECT_TRUE(Service().QrDialogReference()->IsClosed());
  EXPECT_TRUE(Testing::Await(Service().QrDialogReference()->ResultAsync()).Cancelled);
  // The session's hide after the cancel changes nothing.
  Service().HideQrCodeWindow("done");
  // The dialog was closed as cancelled, and a closed dialog keeps its first result.
  EXPECT_TRUE(Testing::Await(Service().QrDialogReference()->ResultAsync()).Cancelled);
}

// Only the request whose QR dialog the user cancelled is reported as cancelled, and only once.
TEST_F(ApplicationServiceTest, AFailureIsTheUsersCancelOnlyAfterCancelInTheCurrentQrWindow) {
  const std::string own = "The request failed.";
  Testing::Await(Service().ShowQrCodeWindowAsync("", "qr"));
  // Before any cancel the failure's own text is passed through unchanged.
  EXPECT_EQ(Service().FailureMessage(own, "nothing happened."), own);
  ASSERT_TRUE(Fire("qr-cancel"));
  // After the cancel the text is put together from the fixed beginning and the caller's second
  // argument.
  EXPECT_EQ(Service().FailureMessage(own, "nothing happened."),
            std::string(ApplicationService::UserCancelledText) + "nothing happened.");
  // The first question used the cancel up, so a later failure that has nothing to do with it keeps
  // its own text.
  EXPECT_EQ(Service().FailureMessage(own, "nothing happened."), own);

  // This cancel is not asked about before the next QR window opens, and opening that window must
  // drop it. Otherwise the new request's failure would be blamed on the user.
  Service().PerformCancelQrCodePolling();
  Testing::Await(Service().ShowQrCodeWindowAsync("", "qr again"));
  EXPECT_EQ(Service().FailureMessage(own, "nothing happened."), own);
}

TEST_F(ApplicationServiceTest, AskingForTheCodeWithoutAnOpenQrWindowIsAnErrorResult) {
  auto& before = StartInput();
  // The result is there without any user action: with no window to type into, a wait could never
  // end.
  ASSERT_TRUE(before);
  EXPECT_EQ(before->Message(), std::string(ApplicationService::NoQrDialogText));

  Testing::Await(Service().ShowQrCodeWindowAsync("", "qr"));
  Service().HideQrCodeWindow("done");
  // A hidden window counts like none, although its reference still exists.
  auto& afterHide = StartInput();
  ASSERT_TRUE(afterHide);
  EXPECT_TRUE(afterHide->IsError());
}

TEST_F(ApplicationServiceTest, HideClosesOnlyTheQrWindowOpenedLast) {
  Testing::Await(Service().ShowQrCodeWindowAsync("", "first"));
  // Kept aside because the next show replaces the service's reference. Without it the first window
  // could no longer be checked.
  const std::shared_ptr<IDialogReference> first = Service().QrDialogReference();
  Testing::Await(Service().ShowQrCodeWindowAsync("", "second"));
  Service().HideQrCodeWindow("done");
  EXPECT_TRUE(Service().QrDialogReference()->IsClosed());
  EXPECT_FALSE(first->IsClosed());
}

struct BoxCase {
  std::string name;
  std::string button;  // test id, or "" for a dismissal
  bool expected;
};

// The base fixture is already a gtest test class, so only the parameter interface is added.
// TestWithParam would bring in a second copy of testing::Test.
class ConfirmationTest : public ApplicationServiceTest, public testing::WithParamInterface<BoxCase> {};

TEST_P(ConfirmationTest, OnlyYesConfirms) {
  // An optional keeps "not answered yet" apart from the answer false.
  std::optional<bool> answer;
  auto run = [](ApplicationService& app, std::optional<bool>& out) -> QCoro::Task<> {
    out = co_await app.ShowConfirmationAsync("Delete it?");
  };
  auto runner = run(Service(), answer);
  ASSERT_TRUE(OnScreen("message-box"));
  EXPECT_THAT(renderer_.PageText(), HasSubstr("Delete it?"));
  EXPECT_FALSE(answer) << "the box holds its caller until it closes";
  EXPECT_EQ((*Node("message-box-yes"))["p"]["autofocus"], false) << "Enter does not pick an answer";
  if (GetParam().button.empty()) {
    // The event the page sends when the box is closed without a button. It must count as No, so
    // that nothing is confirmed by accident.
    ASSERT_TRUE(Fire("dialog", "update:modelValue", false));
  } else {
    ASSERT_TRUE(Fire(GetParam().button));
  }
  // No further waiting is needed: firing the handler closes the box and resumes the caller.
  ASSERT_TRUE(answer);
  EXPECT_EQ(*answer, GetParam().expected);
  EXPECT_FALSE(OnScreen("message-box"));
}

INSTANTIATE_TEST_SUITE_P(Answers, ConfirmationTest,
                         testing::Values(BoxCase{"Yes", "message-box-yes", true},
                                         BoxCase{"No", "message-box-no", false},
                                         BoxCase{"ClosedWithoutAButton", "", false}),
                         [](const auto& info) { return info.param.name; });

TEST_F(ApplicationServiceTest, TheErrorBoxCompletesWhenClosedAndShowsItsTextAsText) {
  bool closed = false;
  auto run = [](ApplicationService& app, bool& out) -> QCoro::Task<> {
    co_await app.ShowErrorAsync("<b>bold</b> & <script>x()</script>");
    out = true;
  };
  auto runner = run(Service(), closed);
  ASSERT_TRUE(OnScreen("message-box"));
  EXPECT_FALSE(closed);
  const json text = *Node("message-box-text");
  // JSON leaves angle brackets as they are, so the whole markup must appear as one quoted string.
  EXPECT_THAT(text.dump(), HasSubstr("\"<b>bold</b> & <script>x()</script>\""));
  // Had the text been taken as markup, the tree would hold an element of type b.
  EXPECT_THAT(text.dump(), Not(HasSubstr("\"c\":\"b\"")));
  EXPECT_FALSE(Node("message-box-no")) << "one button only";
  EXPECT_EQ((*Node("message-box-yes"))["p"]["autofocus"], true) << "Enter closes the box";
  ASSERT_TRUE(Fire("message-box-yes"));
  EXPECT_TRUE(closed);
}

TEST_F(ApplicationServiceTest, MessageBoxesTakeTheCallersTitleAndAnswerTrueOnlyForTheButton) {
  std::optional<bool> answer;
  auto run = [](ApplicationService& app, std::optional<bool>& out) -> QCoro::Task<> {
    out = co_await app.ShowMessageBoxAsync("Export", std::string("Line one\n<i>line</i> two"));
  };
  auto runner = run(Service(), answer);
  ASSERT_TRUE(OnScreen("message-box"));
  // The page text joins title, message and button with blanks and shows the line break as one,
  // while the tags stay visible as characters.
  EXPECT_EQ(renderer_.PageText(), "Export Line one <i>line</i> two OK");
  ASSERT_TRUE(Fire("message-box-yes"));
  EXPECT_EQ(answer, true);

  // answer still holds true from the first box, so only the second run can make it false.
  auto dismissed = run(Service(), answer);
  ASSERT_TRUE(Fire("dialog", "update:modelValue", false));
  EXPECT_EQ(answer, false);
}

TEST_F(ApplicationServiceTest, CancellingAllDialogsEndsEveryWaitAlsoForADialogOpenedOnTheWay) {
  std::optional<bool> answer;
  bool errorShown = false;
  auto run = [](ApplicationService& app, std::optional<bool>& out, bool& shown) -> QCoro::Task<> {
    out = co_await app.ShowMessageBoxAsync("Export", std::string("text"));
    // Goes on with another dialog, as a start-up that fails does.
    co_await app.ShowErrorAsync("failed");
    shown = true;
  };
  auto runner = run(Service(), answer, errorShown);
  ASSERT_TRUE(OnScreen("message-box"));
  // Cancelling the first box resumes the coroutine, which opens the error box while the cancelling
  // is still going on. That one must be ended too, or the task would never complete.
  dialogs_.CancelAll();
  // A cancelled box answers like a dismissed one.
  EXPECT_EQ(answer, false);
  EXPECT_TRUE(errorShown);
  EXPECT_TRUE(runner.isReady());
  EXPECT_TRUE(dialogs_.OpenDialogs().empty());
}

TEST_F(ApplicationServiceTest, ThePopoverShowsOnlyWhenAskedAndKeepsAMessageSetWhileHidden) {
  // A singleton takes only one service, so the second one needs its own to be built at all.
  ApplicationSingleton otherProcess;
  ApplicationService bare(dialogs_, navigation_, script_, otherProcess,
                          AppPaths([this] { return Documents(); }));
  // This service has no popover drawn for it, and the calls must get by without one.
  bare.ShowProcessing();
  bare.HideMessageWindow();

  ASSERT_NE(Service().Popover(), nullptr);
  // The text is stored but does not open the popover; only the later ShowMessageWindow does, and
  // it shows this stored text instead of its own argument.
  Service().ShowMessage("Working on it");
  EXPECT_FALSE(Service().Popover()->IsVisible);
  EXPECT_FALSE(Node("busy-message"));
  Service().ShowMessageWindow("ignored");
  EXPECT_EQ(Node("busy-message")->at("ch")[0], "Working on it");
  EXPECT_THAT(renderer_.PageText(), Not(HasSubstr("ignored")));
  Service().HideMessageWindow();
  EXPECT_FALSE(Node("busy-message"));
  // Unlike ShowMessage, an error brings the hidden popover up by itself.
  Service().ShowError("Broken");
  EXPECT_EQ(Service().Popover()->Title, ApplicationService::ErrorTitle);
  EXPECT_EQ(Node("busy-message")->at("ch")[0], "Broken");
}

TEST_F(ApplicationServiceTest, NavigationGoesToEachPagesRouteAndThePredicatesIgnoreLetterCase) {
  Service().NavigateToConfirmSettings();
  EXPECT_EQ(Service().CurrentUrl(), ApplicationService::ConfirmSettingsRoute);
  Service().NavigateToInit();
  EXPECT_EQ(Service().CurrentUrl(), ApplicationService::InitRoute);
  EXPECT_EQ(Service().PreviousUrl(), ApplicationService::ConfirmSettingsRoute);
  Service().NavigateToInbox();
  EXPECT_TRUE(Service().IsInboxPage());
  EXPECT_TRUE(Service().IsInboxOrSentPage());
  // Neither capitals nor a query after the route may keep the page from being recognised.
  Service().Navigate("INBOX?item=1");
  EXPECT_TRUE(Service().IsInboxPage());
  // A full address below the base is cut to its route: what remains of the base plus "sentbox" is
  // "sentbox".
  Service().Navigate(std::string(NavigationManager::BaseUri) + "sentbox");
  EXPECT_EQ(Service().CurrentUrl(), "sentbox");
  EXPECT_TRUE(Service().IsSentboxPage());
  EXPECT_TRUE(Service().IsInboxOrSentPage());
  EXPECT_FALSE(Service().IsLoginPage());
  Service().NavigateToLogin();
  EXPECT_TRUE(Service().IsLoginPage());
}

TEST_F(ApplicationServiceTest, ASecondServiceInOneProcessFailsAndLeavesTheFirst) {
  EXPECT_THROW(ApplicationService(dialogs_, navigation_, script_, singleton_),
               Vorkel::Common::ApplicationError);
  // The failed construction must not have replaced or cleared the registered service.
  EXPECT_EQ(singleton_.AppSvc(), &Service());
}

TEST_F(ApplicationServiceTest, TheAuthenticationTypeIsTheOpenFoldersPathOrFixedText) {
  // Building the provider registers it with the service, as the next line checks.
  AuthStateProvider provider(Service());
  EXPECT_EQ(Service().AuthStateProvider(), &provider);
  const AuthenticationState initial = provider.GetAuthenticationState();
  // Before a folder is set, the context holds a placeholder whose path is reported like that of
  // any other folder.
  EXPECT_EQ(initial.AuthenticationType(), Client::VaultNames::kPlaceholderFolderPath);
  EXPECT_TRUE(initial.IsAuthenticated());
  EXPECT_FALSE(initial.HasName());
  Service().Context().SetFolder(std::make_shared<Client::Folder>("/vault/one", "/vault"));
  EXPECT_EQ(Testing::Await(provider.GetAuthenticationStateAsync()).AuthenticationType(), "/vault/one");
  // With no folder there is no path to report, so the fixed text takes its place and the null
  // pointer is not followed.
  Service().Context().SetFolder(nullptr);
  EXPECT_EQ(provider.GetAuthenticationState().AuthenticationType(), AuthStateProvider::NoFolderText);
}

}  // namespace
}  // namespace Tavri::App::PasswordManager::Components
