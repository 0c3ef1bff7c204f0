/*
 * Tests the dialog's state without drawing it: which view a mode selects, how a typed code is
 * normalised, and that the command arrives unchanged. The mode cases need no application, while
 * the tests that call ContinueClick set the fixture's service first, because that method calls the
 * dialog host.
 */
#include "app/dialogs/QrCommandDialog.h"

#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "app/service/WindowTestFixture.h"

namespace Tavri::App::PasswordManager::Components {
namespace {

struct ModeCase {
  // Becomes part of the test's name, so it must be unique and hold only letters, digits or
  // underscores.
  std::string name;
  std::optional<std::string> mode;
  std::string view;
};

class QrCommandDialogModeTest : public testing::TestWithParam<ModeCase> {};

TEST_P(QrCommandDialogModeTest, TheModeSelectsTheView) {
  QrCommandDialog dialog;
  dialog.SetDisplayMode(GetParam().mode);
  EXPECT_EQ(dialog.ViewName(), GetParam().view);
}

INSTANTIATE_TEST_SUITE_P(
    Modes, QrCommandDialogModeTest,
    testing::Values(ModeCase{"None", std::nullopt, "qr"}, ModeCase{"Empty", "", "qr"},
                    ModeCase{"Spaces", "   ", "qr"}, ModeCase{"Qr", "qr", "qr"},
                    ModeCase{"Wait", "wait", "wait"}, ModeCase{"Input", "input", "input"},
                    ModeCase{"Back", "back", "other"}, ModeCase{"NewUser", "new-user", "other"},
                    ModeCase{"CaseMatters", "Wait", "other"}, ModeCase{"Unknown", "anything", "other"}),
    [](const auto& info) { return info.param.name; });

class QrCommandDialogTest : public Testing::WindowFixture {};

TEST_F(QrCommandDialogTest, ContinueTrimsAndLowerCasesAndSwitchesToTheWaitView) {
  struct Case {
    std::optional<std::string> typed;
    std::string handed;
  };
  // Spaces, tabs and newlines go at the ends only, and the hyphen inside "XY-7" stays. An absent
  // input is handed over as an empty string.
  for (const Case& c :
       {Case{"  AbC ", "abc"}, Case{std::nullopt, ""}, Case{"\tXY-7\n", "xy-7"}, Case{"", ""}}) {
    QrCommandDialog dialog;
    dialog.SetApp(&Service());
    dialog.StartUserInputMode();
    EXPECT_EQ(dialog.UserInput(), "");
    // Set after StartUserInputMode, which would otherwise empty it again.
    dialog.SetUserInput(c.typed);
    Testing::Await(dialog.ContinueClick());
    EXPECT_EQ(dialog.UserInput(), c.handed);
    EXPECT_EQ(dialog.ViewName(), "wait");
  }
}

TEST_F(QrCommandDialogTest, ASecondPairingBringsBackAnEmptyInput) {
  QrCommandDialog dialog;
  dialog.SetApp(&Service());
  dialog.StartUserInputMode();
  dialog.SetUserInput("old");
  Testing::Await(dialog.ContinueClick());
  // ContinueClick has left "old" in the input, so this second start has to clear it.
  dialog.StartUserInputMode();
  EXPECT_EQ(dialog.ViewName(), "input");
  EXPECT_EQ(dialog.UserInput(), "");
}

TEST_F(QrCommandDialogTest, TheQrCodeTextArrivesAsTheDialogsParameterUnchanged) {
  QrCommandDialog dialog;
  // Characters such as +, / and = would show it if the text were decoded or escaped on the way.
  const std::string text = "v=2&u=https://relay.example/&k=AbC+/=";
  dialog.SetParameters({{std::string(QrCommandDialog::QrCodeStringParameter), text}});
  EXPECT_EQ(dialog.QrCodeString(), text);
  EXPECT_EQ(dialog.ViewName(), "qr");
}

}  // namespace
}  // namespace Tavri::App::PasswordManager::Components
