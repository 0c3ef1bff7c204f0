#include <benchmark/benchmark.h>

#include <QCoreApplication>

#include <filesystem>

#include "common/client/WaitForTask.h"
#include "common/crypto/RandomValues.h"
#include "session/testdoubles/KeyOperationFake.h"
#include "vault/ItemId.h"
#include "vault/PwmContext.h"
#include "vault/ResourceItem.h"

namespace {

namespace fs = std::filesystem;
using Tavri::App::PasswordManager::Client::ItemId;
using Tavri::App::PasswordManager::Client::PwmContext;
using Tavri::App::PasswordManager::Client::ResourceItem;
using Tavri::App::PasswordManager::Client::SortBy;
using Vorkel::Common::Client::Api::WaitForTask;

constexpr int kItems = 10000;

// A folder of 10,000 items, made once: saving them one by one through the context would cost an approval
// each, so the items' secrets share one envelope while each item file is written as the vault writes it.
class Vault {
 public:
  Vault() {
    root_ = fs::temp_directory_path() /
            ("vault-bench-" + Vorkel::Common::Crypto::CryptoUtils::GetRandomLowercaseLetters(10));
    fs::create_directories(Folder());
    context_.SetFolder(Open());
    auto& folder = *context_.Folder();
    ResourceItem entry;
    auto first = entry.PrepareObjects();
    first->SetId(ItemId::New());
    first->SetIsNew(true);
    first->SetName("Item 0");
    first->SetPassword("password");
    WaitForTask(context_.ResourceSave(folder, *first));
    for (int i = 1; i < kItems; ++i) {
      ResourceItem next;
      auto info = next.PrepareObjects();
      info->SetId(ItemId::New());
      info->SetName("Item " + std::to_string(i));
      info->SetUsername("user" + std::to_string(i % 97) + "@example.org");
      info->SetType(i % 3 == 0 ? "web" : "bank");
      info->SetNotes("Notes of item " + std::to_string(i));
      info->SetSecretEnvelopeBytes(first->ResourceData().secret_envelope_bytes());
      WaitForTask(context_.ResourceSaveForMigration(folder, *info));
    }
  }
  ~Vault() { fs::remove_all(root_); }

  fs::path Folder() const { return root_ / "data"; }
  std::shared_ptr<Tavri::App::PasswordManager::Client::Folder> Open() {
    return WaitForTask(context_.FolderOpen(Folder().string(), "", SortBy::CreateDateAsc, root_.string()));
  }
  PwmContext& Context() { return context_; }

 private:
  fs::path root_;
  Tavri::Client::Context::TestDoubles::KeyOperationFake phone_;
  PwmContext context_{nullptr, nullptr, nullptr, {}, &phone_};
};

Vault& SharedVault() {
  static Vault vault;
  return vault;
}

// The approval itself is the fake's; the rest is reading, decrypting, parsing and sorting every item.
void BM_OpenFolder(benchmark::State& state) {
  auto& vault = SharedVault();
  for (auto _ : state) {
    auto folder = vault.Open();
    benchmark::DoNotOptimize(folder);
  }
}
BENCHMARK(BM_OpenFolder)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_FilterAndSort(benchmark::State& state) {
  auto& vault = SharedVault();
  auto folder = vault.Open();
  auto& list = folder->SearchedList();
  list.SearchCriteria().SortBy = SortBy::ResourceNameAsc;
  const std::vector<std::string> typed{"i", "it", "ite", "item", "item 1", "user1"};
  size_t next = 0;
  for (auto _ : state) {
    list.SearchCriteria().Keywords = typed[next++ % typed.size()];
    benchmark::DoNotOptimize(list.SearchAndSort());
  }
}
BENCHMARK(BM_FilterAndSort)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_SaveOneItem(benchmark::State& state) {
  auto& vault = SharedVault();
  auto folder = vault.Open();
  vault.Context().SetFolder(folder);
  auto info = folder->SearchedList().AllItems()[kItems / 2]->ResourceInfo();
  int round = 0;
  for (auto _ : state) {
    info->SetNotes("Changed " + std::to_string(++round));
    benchmark::DoNotOptimize(WaitForTask(vault.Context().ResourceSave(*folder, *info)));
  }
}
BENCHMARK(BM_SaveOneItem)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication application(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
