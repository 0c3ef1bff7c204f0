#pragma once

#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include <gtest/gtest.h>

#include "app/dialogs/IDialogService.h"
#include "app/runtime/IPageScript.h"
#include "app/runtime/IPageSink.h"
#include "app/runtime/NavigationManager.h"
#include "app/runtime/Renderer.h"
#include "app/service/ApplicationService.h"
#include "app/service/ApplicationSingleton.h"
#include "common/client/WaitForTask.h"
#include "common/crypto/RandomValues.h"
#include "session/testdoubles/KeyOperationFake.h"
#include "vault/ItemId.h"
#include "vault/PwmContext.h"
#include "vault/ResourceItem.h"

namespace Tavri::App::PasswordManager::Components::Testing {

// The page as the tests see it: the patches the renderer sends.
class RecordingPageSink : public IPageSink {
 public:
  void SendPatch(const nlohmann::json& patch) override { patches.push_back(patch); }
  std::vector<nlohmann::json> patches;
};

// The message boxes: each is recorded with its title and text, and answered at once from a script (yes
// when the script is empty).
class FakeDialogService : public IDialogService {
 public:
  struct Box {
    std::string title;
    std::string text;
    std::optional<std::string> noText;
  };

  QCoro::Task<std::shared_ptr<IDialogReference>> ShowAsync(std::string, ComponentFactory, ComponentParameters,
                                                           DialogOptions) override {
    throw std::logic_error("no dialog component is opened in these tests");
  }

  QCoro::Task<std::optional<bool>> ShowMessageBox(std::string title, MessageContent content, std::string,
                                                  std::optional<std::string> noText,
                                                  std::optional<std::string>, DialogOptions) override {
    std::string text = std::holds_alternative<std::string>(content) ? std::get<std::string>(content)
                                                                    : std::get<ViewNode>(content).AllText();
    boxes.push_back({std::move(title), std::move(text), std::move(noText)});
    if (onBox) onBox();
    std::optional<bool> answer = true;
    if (!answers.empty()) {
      answer = answers.front();
      answers.pop_front();
    }
    co_return answer;
  }

  std::vector<Box> boxes;
  std::deque<std::optional<bool>> answers;
  // Runs while each box is open, to see what is on screen beside it.
  std::function<void()> onBox;
};

// The page's script functions: each call is recorded; a clipboard write succeeds unless told otherwise.
class FakePageScript : public IPageScript {
 public:
  QCoro::Task<nlohmann::json> InvokeAsync(std::string function, nlohmann::json arguments) override {
    calls.emplace_back(function, arguments);
    if (failAll) throw std::runtime_error("the page refused " + function);
    co_return nlohmann::json(true);
  }
  std::vector<std::pair<std::string, nlohmann::json>> calls;
  bool failAll = false;
};

// An application service over a temporary application folder, with a fake phone in the place of the relay
// session, recorded message boxes and log lines, and a renderer drawing into a recording page.
class UiTestFixture : public ::testing::Test {
 protected:
  UiTestFixture()
      : root_(std::filesystem::temp_directory_path() /
              ("ui-test-" + Vorkel::Common::Crypto::CryptoUtils::GetRandomLowercaseLetters(10))),
        app_(dialogs_, navigation_, script_, singleton_, AppPaths([this] { return root_; }), {}, &phone_),
        renderer_(sink_) {
    std::filesystem::create_directories(DataPath());
    app_.SetLogSink([this](const std::string& line) { log_.push_back(line); });
    renderer_.SetApp(&app_);
  }
  ~UiTestFixture() override { std::filesystem::remove_all(root_); }

  std::string DataPath() const { return (root_ / "Tavri" / "PasswordManager" / "Data").string(); }

  template <class T>
  T Wait(QCoro::Task<T> task) {
    return Vorkel::Common::Client::Api::WaitForTask(std::move(task));
  }
  void Wait(QCoro::Task<> task) { Vorkel::Common::Client::Api::WaitForTask(Finished(std::move(task))); }
  static QCoro::Task<bool> Finished(QCoro::Task<> task) {
    co_await std::move(task);
    co_return true;
  }

  // Saves items into the data folder as the vault would (one approval each), then reloads it.
  void SeedAndReload(const std::vector<std::string>& names, const std::string& notes = "") {
    Client::PwmContext seeder(nullptr, nullptr, nullptr, {}, &phone_);
    auto folder =
        Wait(seeder.FolderOpen(DataPath(), "", Client::SortBy::ResourceNameAsc, app_.AppRootPath()));
    for (const auto& name : names) {
      Client::ResourceItem entry;
      auto info = entry.PrepareObjects();
      info->SetId(Client::ItemId::New());
      info->SetIsNew(true);
      info->SetName(name);
      info->SetUsername("user of " + name);
      info->SetPassword("password of " + name);
      info->SetNotes(notes);
      EXPECT_TRUE(Wait(seeder.ResourceSave(*folder, *info)).IsSuccess());
    }
    app_.State().PersistentState().SetSortOrder(0);
    Wait(app_.PerformReloadAsync(DataPath()));
  }

  Client::SearchedList& List() { return app_.Context().Folder()->SearchedList(); }
  DetailsVm& Details() { return app_.Vm().MainScreenVm().DetailsVm(); }
  std::shared_ptr<Client::SearchedItem> Entry(const std::string& name) {
    for (const auto& entry : List().Results()) {
      if (entry->ResourceItem()->ResourceInfo()->Name() == name) return entry;
    }
    return nullptr;
  }
  std::vector<std::string> Names() {
    std::vector<std::string> names;
    for (const auto& entry : List().Results()) names.push_back(entry->ResourceItem()->ResourceInfo()->Name());
    return names;
  }
  std::string ShownName() const {
    const auto& model = app_.Vm().MainScreenVm().DetailsVm().DataModel();
    return model && model->ResourceInfo() ? model->ResourceInfo()->Name() : "(none)";
  }
  // How many renders the components of that class asked for since the last call.
  int RendersOf(const std::string& className) {
    int count = 0;
    for (size_t i = logRead_; i < log_.size(); ++i) {
      if (log_[i].find("Render requested: " + className + std::string(VorkelComponentBase::TagSeparator)) !=
          std::string::npos) {
        ++count;
      }
    }
    return count;
  }
  void ForgetLog() { logRead_ = log_.size(); }

  std::filesystem::path root_;
  Tavri::Client::Context::TestDoubles::KeyOperationFake phone_;
  FakeDialogService dialogs_;
  NavigationManager navigation_;
  FakePageScript script_;
  ApplicationSingleton singleton_;
  ApplicationService app_;
  RecordingPageSink sink_;
  Renderer renderer_;
  std::vector<std::string> log_;
  size_t logRead_ = 0;
};

// A component that only draws an empty element; the view models' renders show in the log.
template <class Name>
class PlainView : public VorkelComponentBase {
 public:
  std::string ClassName() const override { return Name::value; }
  ViewNode Render(RenderContext&) override { return ViewNode("div"); }
};

}  // namespace Tavri::App::PasswordManager::Components::Testing
