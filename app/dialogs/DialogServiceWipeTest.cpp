// The QR command text reaches the QR dialog as a parameter: the copy that opened the dialog is wiped.
#include <openssl/crypto.h>

#include <QCoreApplication>
#include <any>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "app/dialogs/DialogService.h"
#include "app/runtime/Renderer.h"
#include "app/runtime/RuntimeTestSupport.h"
#include "testing/FreedTextWatch.h"

namespace Tavri::App::PasswordManager::Components {
namespace {

const std::string kSecret = "ver=2&cmd=keyop&sessionkey=secret-4711";

// A dialog that keeps the text it is opened with, as the QR command dialog does.
class TextDialog : public VorkelComponentBase {
 public:
  std::string text;
  static inline int alive = 0;
  TextDialog() { ++alive; }
  ~TextDialog() override {
    OPENSSL_cleanse(text.data(), text.size());
    --alive;
  }
  void SetParameters(const ComponentParameters& parameters) override {
    text = std::any_cast<std::string>(parameters.at("Text"));
  }
  ViewNode Render(RenderContext&) override { return ViewNode("div"); }
};

TEST(DialogServiceWipeTest, ADialogsTextParameterIsWipedOnceTheDialogHasIt) {
  Testing::RecordingPage page;
  Renderer renderer(page);
  DialogService dialogs(renderer);
  std::shared_ptr<IDialogReference> dialog;
  EXPECT_EQ(Tavri::Testing::FreedHolding(
                kSecret,
                [&] {
                  ComponentParameters parameters;
                  parameters["Text"] = std::string(kSecret);
                  auto open = [](DialogService& service, ComponentParameters given,
                                 std::shared_ptr<IDialogReference>& out) -> QCoro::Task<> {
                    out = co_await service.ShowAsync<TextDialog>(std::string(), std::move(given));
                  };
                  open(dialogs, std::move(parameters), dialog);
                }),
            0);
  ASSERT_TRUE(dialog);
  dialog->Close(DialogResult::Cancel());
  renderer.Clear();
}

// The session keeps the reference of its last QR dialog after closing it: the text goes with the component.
TEST(DialogServiceWipeTest, AClosedDialogsComponentGoesThoughItsReferenceIsKept) {
  QCoreApplication::processEvents();
  ASSERT_EQ(TextDialog::alive, 0);
  Testing::RecordingPage page;
  Renderer renderer(page);
  DialogService dialogs(renderer);
  std::shared_ptr<IDialogReference> dialog;
  auto open = [](DialogService& service, std::shared_ptr<IDialogReference>& out) -> QCoro::Task<> {
    ComponentParameters parameters;
    parameters["Text"] = std::string(kSecret);
    out = co_await service.ShowAsync<TextDialog>(std::string(), std::move(parameters));
  };
  open(dialogs, dialog);
  ASSERT_TRUE(dialog);
  ASSERT_EQ(TextDialog::alive, 1);
  dialog->Close(DialogResult::Cancel());
  EXPECT_EQ(TextDialog::alive, 1) << "a handler of the component may still be running";
  QCoreApplication::processEvents();
  EXPECT_EQ(TextDialog::alive, 0);
  EXPECT_EQ(dialog->Dialog(), nullptr);
  EXPECT_TRUE(dialog->IsClosed());
  renderer.Clear();
}

}  // namespace
}  // namespace Tavri::App::PasswordManager::Components
