#include <benchmark/benchmark.h>
#include <malloc.h>

#include <QCoreApplication>
#include <QLocale>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>

#include "common/client/WaitForTask.h"
#include "common/crypto/RandomValues.h"
#include "common/crypto/SymmetricEncryption.h"
#include "common/proto/ProtoBase.h"
#include "session/testdoubles/KeyOperationFake.h"
#include "vault/ItemId.h"
#include "vault/PwmContext.h"
#include "vault/RealisticItems.h"
#include "vault/ResourceItem.h"

namespace {

namespace fs = std::filesystem;
using Tavri::App::PasswordManager::Client::Folder;
using Tavri::App::PasswordManager::Client::ItemId;
using Tavri::App::PasswordManager::Client::PwmContext;
using Tavri::App::PasswordManager::Client::ResourceItem;
using Tavri::App::PasswordManager::Client::SortBy;
using Tavri::App::PasswordManager::Client::Testing::RealisticItems;
using Vorkel::Common::Client::Api::WaitForTask;

constexpr uint64_t kSeed = 20261217;

// A folder of realistic items, made once per size. Saving them one by one through the context would cost an
// approval and two fsyncs each, so one item is saved through the context and the others share its secret
// envelope, each written as the vault writes an item file (the record encrypted with the folder key).
class Vault {
 public:
  explicit Vault(int items) : items_(items) {
    root_ = fs::temp_directory_path() /
            ("vault-bench-" + Vorkel::Common::Crypto::CryptoUtils::GetRandomLowercaseLetters(10));
    fs::create_directories(FolderPath());
    context_.SetFolder(Open());
    auto& folder = *context_.Folder();
    ResourceItem entry;
    auto first = entry.PrepareObjects();
    first->SetId(ItemId::New());
    first->SetIsNew(true);
    first->SetName("Template");
    first->SetUsername("template@example.org");
    first->SetPassword("correct horse battery staple");
    WaitForTask(context_.ResourceSave(folder, *first));
    const std::string envelope = first->ResourceData().secret_envelope_bytes();
    fs::remove(*first->TavriFile());

    RealisticItems generator(kSeed);
    for (int i = 0; i < items; ++i) {
      auto data = generator.NextItem();
      data.set_secret_envelope_bytes(envelope);
      const auto encrypted = Vorkel::Common::Crypto::CryptoUtils::SymEncrypt(data, *folder.FolderKey());
      const auto bytes = Vorkel::Common::Proto::ProtoBase::GetByteArray(encrypted);
      std::ofstream(FolderPath() / ItemId::FileName(generator.NextId()), std::ios::binary)
          .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
      fileBytes_ += bytes.size();
    }
    context_.SetFolder(std::make_shared<Folder>("(none)", ""));
  }
  ~Vault() { fs::remove_all(root_); }

  fs::path FolderPath() const { return root_ / "data"; }
  std::shared_ptr<Folder> Open() {
    return WaitForTask(
        context_.FolderOpen(FolderPath().string(), "", SortBy::CreateDateDesc, root_.string()));
  }
  PwmContext& Context() { return context_; }
  int Items() const { return items_; }
  double AverageFileBytes() const { return static_cast<double>(fileBytes_) / items_; }

 private:
  int items_;
  size_t fileBytes_ = 0;
  fs::path root_;
  Tavri::Client::Context::TestDoubles::KeyOperationFake phone_;
  PwmContext context_{nullptr, nullptr, nullptr, {}, &phone_};
};

Vault& SharedVault(int items) {
  static std::map<int, std::unique_ptr<Vault>> vaults;
  auto& vault = vaults[items];
  if (!vault) vault = std::make_unique<Vault>(items);
  return *vault;
}

// Opening includes the fake phone's approval (a 1 ms timer); the rest is listing, reading, decrypting and
// parsing every item file and sorting the list.
void BM_OpenFolder(benchmark::State& state) {
  auto& vault = SharedVault(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    auto folder = vault.Open();
    benchmark::DoNotOptimize(folder);
    // Freeing the folder is not part of opening it.
    state.PauseTiming();
    folder.reset();
    state.ResumeTiming();
  }
  state.counters["items"] = vault.Items();
}
BENCHMARK(BM_OpenFolder)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->UseRealTime();

// What the search field sends while a user types, one keystroke per iteration: words typed letter by letter
// in several scripts, then cleared.
const std::vector<std::vector<std::string>> kKeystrokes{
    // Plain words.
    {"g",      "gm",      "gma",      "gmai", "gmail",  "",     "b", "ba",     "ban", "bank", "",
     "п",      "па",      "пар",      "паро", "пароль", "",     "s", "se",     "sec", "secu", "secur",
     "securi", "securit", "security", "",     "密",     "密码", "",  "straße", ""},
    // Ordinary regular expressions, as typed.
    {"^g",
     "^gi",
     "^git",
     "^github",
     "",
     "bank|card",
     "bank|card|mail",
     "",
     "\\d",
     "\\d{4}",
     "",
     "@gmail\\.com$",
     "",
     "(work|home)",
     "",
     "^[a-f]",
     "",
     "pin \\d+",
     "",
     "пар.ль",
     "",
     "colou?r|codes?",
     ""},
};

void BM_FilterAndSort(benchmark::State& state) {
  auto& vault = SharedVault(static_cast<int>(state.range(0)));
  auto folder = vault.Open();
  auto& list = folder->SearchedList();
  list.SearchCriteria().SortBy = SortBy::ResourceNameAsc;
  const auto& typed = kKeystrokes[static_cast<size_t>(state.range(1))];
  size_t next = 0;
  for (auto _ : state) {
    list.SearchCriteria().Keywords = typed[next++ % typed.size()];
    auto result = list.SearchAndSort();
    if (!result.IsSuccess()) state.SkipWithError(result.Message().value_or("search failed").c_str());
    benchmark::DoNotOptimize(result);
  }
  state.SetLabel(state.range(1) == 0 ? "plain words" : "regular expressions");
}
BENCHMARK(BM_FilterAndSort)
    ->ArgsProduct({{10000, 100000}, {0, 1}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// The first letter of a search, common enough that nearly every item holds it somewhere: the keystroke with
// the most matches and the most result entries. Each search starts from the full list, as after clearing the
// field, so that nothing is narrowed from a previous search.
void BM_OneLetterSearch(benchmark::State& state) {
  auto& vault = SharedVault(static_cast<int>(state.range(0)));
  auto folder = vault.Open();
  auto& list = folder->SearchedList();
  list.SearchCriteria().SortBy = SortBy::ResourceNameAsc;
  for (auto _ : state) {
    state.PauseTiming();
    list.SearchCriteria().Keywords = "";
    list.SearchAndSort();
    list.SearchCriteria().Keywords = "a";
    state.ResumeTiming();
    auto result = list.SearchAndSort();
    if (!result.IsSuccess()) state.SkipWithError(result.Message().value_or("search failed").c_str());
    benchmark::DoNotOptimize(result);
  }
  state.counters["matched_share"] = static_cast<double>(list.Results().size()) / vault.Items();
}
BENCHMARK(BM_OneLetterSearch)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->UseRealTime();

// Patterns known to make a backtracking matcher take exponential or high polynomial time, over the
// realistic notes (sentences ending in a full stop, runs of one letter, long notes).
const std::vector<std::string> kWorstPatterns{
    "(a+)+$",      "(\\w+\\s?)+$", "(a|aa)+$",        "(.*a){12}",   "(x+x+)+y",
    "(\\w|\\d)+!", "(.*)*x{20}",   "^(a?){25}a{25}$", "((ab)*|a)*c", "(\\s*\\w*)*;",
};

void BM_WorstPattern(benchmark::State& state) {
  auto& vault = SharedVault(10000);
  auto folder = vault.Open();
  auto& list = folder->SearchedList();
  const auto& pattern = kWorstPatterns[static_cast<size_t>(state.range(0))];
  bool tooComplex = false;
  for (auto _ : state) {
    list.SearchCriteria().Keywords = "";
    list.Search();
    list.SearchCriteria().Keywords = pattern;
    auto result = list.SearchAndSort();
    tooComplex = result.IsError();
    benchmark::DoNotOptimize(result);
  }
  state.SetLabel(pattern + (tooComplex ? " (too complex)" : " (searched)"));
}
BENCHMARK(BM_WorstPattern)->DenseRange(0, 9)->Unit(benchmark::kMillisecond)->UseRealTime();

// Saving an existing item whose notes changed (no approval: the secret is not touched) and putting it back
// into the list at its place, as the application does after every save.
void BM_SaveOneItem(benchmark::State& state) {
  auto& vault = SharedVault(static_cast<int>(state.range(0)));
  auto folder = vault.Open();
  vault.Context().SetFolder(folder);
  const auto entry = folder->SearchedList().AllItems()[folder->SearchedList().AllItems().size() / 2];
  auto info = entry->ResourceInfo();
  int round = 0;
  std::chrono::steady_clock::duration inList{};
  for (auto _ : state) {
    info->SetNotes("Changed " + std::to_string(++round));
    benchmark::DoNotOptimize(WaitForTask(vault.Context().ResourceSave(*folder, *info)));
    const auto start = std::chrono::steady_clock::now();
    benchmark::DoNotOptimize(folder->SearchedList().SaveResourceItem(entry));
    inList += std::chrono::steady_clock::now() - start;
  }
  // The part that grows with the list: putting the item back at its place.
  state.counters["list_ms"] = std::chrono::duration<double, std::milli>(inList).count() / state.iterations();
  vault.Context().SetFolder(std::make_shared<Folder>("(none)", ""));
}
BENCHMARK(BM_SaveOneItem)->Arg(100000)->Unit(benchmark::kMillisecond)->UseRealTime();

// The resident memory that an open folder holds at its peak, per item and beyond the item's file size. The
// kernel's peak counter is reset just before the open, after the allocator has given back what it can.
long ResidentKilobytes(std::string_view field) {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.starts_with(field)) return std::stol(line.substr(field.size()));
  }
  return 0;
}

void BM_OpenPeakMemory(benchmark::State& state) {
  auto& vault = SharedVault(static_cast<int>(state.range(0)));
  const auto perItem = [&](long before, long peak) {
    return static_cast<double>(peak - before) * 1024 / vault.Items() - vault.AverageFileBytes();
  };
  double opened = 0;
  double searched = 0;
  for (auto _ : state) {
    malloc_trim(0);
    std::ofstream("/proc/self/clear_refs") << "5";
    const long before = ResidentKilobytes("VmRSS:");
    auto folder = vault.Open();
    opened = perItem(before, ResidentKilobytes("VmHWM:"));
    // The first keystroke makes the search index, which the folder holds from then on.
    folder->SearchedList().SearchCriteria().Keywords = "a";
    benchmark::DoNotOptimize(folder->SearchedList().SearchAndSort());
    searched = perItem(before, ResidentKilobytes("VmHWM:"));
    benchmark::DoNotOptimize(folder);
  }
  state.counters["peak_bytes_per_item_beyond_file"] = opened;
  state.counters["after_first_search"] = searched;
  state.counters["file_bytes_per_item"] = vault.AverageFileBytes();
}
BENCHMARK(BM_OpenPeakMemory)->Arg(100000)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication application(argc, argv);
  QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
