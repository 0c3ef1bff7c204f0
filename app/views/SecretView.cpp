/*
 * Draws one item's secret either as disabled placeholders or as fields, and handles the clicks
 * that open, close, generate, import and export it. Render picks the form from the view model's
 * open state; the handlers change that view model, and the next render reads it again. Import and
 * export both pass through CheckedPath, then do their file work in ReadWhole or WriteNew, which
 * report trouble by throwing FileFailure. The handlers keep that as text, show it in one box after
 * the try block, and show the success box only when there was no failure.
 */
#include "app/views/SecretView.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <system_error>

#include "app/runtime/RenderContext.h"
#include "app/service/ApplicationService.h"
#include "app/views/ViewTexts.h"
#include "common/crypto/RandomValues.h"
#include "common/proto/Errors.h"
#include "vault/PwmContext.h"

namespace Tavri::App::PasswordManager::Components {

namespace {

namespace fs = std::filesystem;

constexpr const char* kNotOpen = "Show the secret first.";
constexpr const char* kNoPath = "Type the file's path first.";
constexpr const char* kNoSuchFile = "There is no file at that path.";
constexpr const char* kAlreadyExists = "A file exists at that path already; it is never overwritten.";
// File-system failures by kind; each box shows its prefix and the failure's own text.
constexpr const char* kNotAllowed = "The file cannot be written there: ";
constexpr const char* kNoAccess = "Access to the file was denied: ";
constexpr const char* kInOut = "The file could not be read or written: ";
constexpr const char* kOtherFailure = "Something went wrong with the file: ";
constexpr const char* kSuccessTitle = "Done";
constexpr const char* kImported = "The file content was read from ";
constexpr const char* kExported = "The file content was written to ";
constexpr const char* kClosing = ".";
// A file kept inside a secret is read whole into memory, encrypted and sent nowhere else; this bounds it.
constexpr std::uintmax_t kMaxImportBytes = 64ull * 1024 * 1024;

// The kinds that import and export tell apart: a path that may not be written (export only), access denied,
// and a failed read or write.
enum class FailureKind { NotAllowed, NoAccess, InOut, Other };

struct FileFailure : std::runtime_error {
  FailureKind kind;
  FileFailure(FailureKind k, const std::string& what) : std::runtime_error(what), kind(k) {}
};

// Maps an errno value to the kind that selects a message prefix. A missing parent folder (ENOENT)
// counts as NotAllowed and a full disk (ENOSPC) as InOut; an unlisted value such as EEXIST falls
// to Other.
FailureKind KindOf(int error) {
  switch (error) {
    case EISDIR:
    case ENOENT:
    case ENOTDIR:
    case EROFS:
    case ENAMETOOLONG:
      return FailureKind::NotAllowed;
    case EACCES:
    case EPERM:
      return FailureKind::NoAccess;
    case EIO:
    case ENOSPC:
    case EFBIG:
      return FailureKind::InOut;
    default:
      return FailureKind::Other;
  }
}

// Measures first and reads second, so an oversized file is turned away before memory is set aside
// for it. The limit is inclusive: 67108864 bytes pass, one more throws.
std::string ReadWhole(const std::string& path) {
  std::error_code error;
  const auto size = fs::file_size(path, error);
  if (error) throw FileFailure(KindOf(error.value()), error.message());
  if (size > kMaxImportBytes) {
    throw FileFailure(FailureKind::Other,
                      "the file is larger than " + std::to_string(kMaxImportBytes / 1024 / 1024) + " MB.");
  }
  std::ifstream in(path, std::ios::binary);
  if (!in) throw FileFailure(KindOf(errno), std::strerror(errno));
  std::string bytes(static_cast<size_t>(size), '\0');
  in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  // Fewer bytes than measured means that the file shrank or a read failed in between; no partial
  // content is returned.
  if (in.gcount() != static_cast<std::streamsize>(bytes.size())) {
    throw FileFailure(FailureKind::InOut, "the file changed while it was read.");
  }
  return bytes;
}

// Creates the file, failing when one exists (also one made in the meantime), and writes the bytes whole. The
// content was a secret until now, so only the user may read the file.
void WriteNew(const std::string& path, const std::string& bytes) {
  // O_EXCL makes the existence check and the creation one step, and it refuses a symbolic link at
  // the path as well. The mode is given here and not set afterwards, so the file never exists with
  // wider permissions.
  const int file = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (file < 0) throw FileFailure(KindOf(errno), std::strerror(errno));
  size_t written = 0;
  int error = 0;
  // write may take only a part: if 4096 of 10000 bytes go through, the next turn starts at offset
  // 4096 and asks for the other 5904. A call interrupted by a signal is repeated; another error
  // ends the loop.
  while (written < bytes.size()) {
    const ssize_t n = ::write(file, bytes.data() + written, bytes.size() - written);
    if (n < 0) {
      if (errno == EINTR) continue;
      error = errno;
      break;
    }
    written += static_cast<size_t>(n);
  }
  // close can report a delayed write error, so its result counts too, but it does not replace an
  // error from the loop.
  if (::close(file) != 0 && error == 0) error = errno;
  if (error != 0) {
    std::error_code ignored;
    // The file was created by this call, so what is removed is its own partial copy, which would
    // otherwise block a second attempt at the same path. A failed removal is ignored to keep the
    // first error as the one reported.
    fs::remove(path, ignored);
    throw FileFailure(KindOf(error), std::strerror(error));
  }
}

}  // namespace

// Null means that no view model is set, which the callers treat as nothing to do; one of another
// type throws. The field callbacks call this when they run and do not capture the pointer, since
// the view model may be replaced after the render.
SecretVm* SecretView::Vm() const {
  if (!ViewModel()) return nullptr;
  auto* vm = dynamic_cast<SecretVm*>(ViewModel().get());
  if (!vm) throw Vorkel::Common::InvalidCastError("The secret view was given a view model of another kind.");
  return vm;
}

// Each end is tested on its own, so a mark at one end only is dropped too. The second empty check
// is needed for a path that is a single mark, which has nothing left by then.
std::string SecretView::Unquote(std::string path) {
  if (!path.empty() && path.front() == kQuoteMark) path.erase(0, 1);
  if (!path.empty() && path.back() == kQuoteMark) path.pop_back();
  return path;
}

void SecretView::OnInitialized() {
  if (auto* vm = Vm()) vm->UpdateViewFromData();
}

ViewNode SecretView::Render(RenderContext&) {
  SecretVm* vm = Vm();
  if (!vm) return ViewNode("div");
  return ViewNode("div").TestId("secret").Child(vm->IsSecretOpen() ? RenderOpen(*vm) : RenderClosed(*vm));
}

namespace {

ViewNode Section(ViewNode content) {
  return ViewNode("VSheet").Prop("elevation", 0).Style("padding-bottom: 12px;").Child(std::move(content));
}

ViewNode Button(const char* testId, const char* caption, const char* icon) {
  ViewNode button("VBtn");
  button.TestId(testId)
      .Prop("variant", "outlined")
      .Prop("color", "default")
      .Prop("prependIcon", icon)
      .Child(ViewNode("span").Child(std::string(caption)));
  return button;
}

ViewNode Row(std::vector<ViewNode> children) {
  return ViewNode("div")
      .Style("display: flex; gap: 12px; align-items: flex-start;")
      .Children(std::move(children));
}

}  // namespace

ViewNode SecretView::RenderOpen(SecretVm& vm) {
  // View mode locks the fields, the generator and Import. Hide stays live, and Export depends only
  // on whether there is content.
  const bool readOnly = vm.Mode() == EditMode::View;
  ViewNode password("VTextField");
  password.TestId("secret-password")
      .Prop("label", "Password")
      .Prop("variant", "outlined")
      .Prop("density", "compact")
      .Prop("readonly", readOnly)
      .Prop("hideDetails", true)
      .Prop("autocomplete", "off")
      .Prop("spellcheck", false)
      .Bind("modelValue", vm.Password(),
            [this](const ViewNode::Value& value) {
              // A value that is not a string, such as null, is stored as empty text.
              if (auto* secretVm = Vm())
                secretVm->SetPassword(value.is_string() ? value.get<std::string>() : "");
            })
      .Slot("append-inner", {ViewNode("VIcon")
                                 .TestId("secret-generate")
                                 .Prop("icon", "mdi-dice-multiple")
                                 .Prop("color", "tertiary")
                                 .Prop("disabled", readOnly)
                                 .Prop("title", "Generate a password")
                                 .On("click", [this]() { return GeneratePasswordClick(); })});
  ViewNode notes("VTextarea");
  notes.TestId("secret-notes")
      .Prop("label", "Secret notes")
      .Prop("variant", "outlined")
      .Prop("rows", 5)
      .Prop("readonly", readOnly)
      .Prop("hideDetails", true)
      .Prop("autocomplete", "off")
      .Prop("spellcheck", false)
      .Bind("modelValue", vm.SecretNotes(), [this](const ViewNode::Value& value) {
        if (auto* secretVm = Vm())
          secretVm->SetSecretNotes(value.is_string() ? value.get<std::string>() : "");
      });
  // This box gets the message about the content, for example "13 bytes", and not the bytes
  // themselves, so it is disabled in both modes.
  ViewNode content("VTextarea");
  content.TestId("secret-file-content")
      .Prop("label", "File content")
      .Prop("variant", "filled")
      .Prop("rows", 2)
      .Prop("readonly", true)
      .Prop("disabled", true)
      .Prop("hideDetails", true)
      .Prop("modelValue", vm.FileContentMessage());
  ViewNode path("VTextarea");
  path.TestId("secret-file-path")
      .Prop("label", "File path")
      .Prop("variant", "outlined")
      .Prop("rows", 2)
      .Prop("readonly", readOnly)
      .Prop("hideDetails", true)
      .Bind("modelValue", vm.FilePath(), [this](const ViewNode::Value& value) {
        if (auto* secretVm = Vm()) secretVm->SetFilePath(value.is_string() ? value.get<std::string>() : "");
      });

  ViewNode hide = Button("secret-hide", "Hide", "mdi-eye-off");
  hide.On("click", [this]() { return HidePasswordClick(); });
  ViewNode import = Button("secret-import", ViewTexts::kImport, "mdi-file-import");
  import.Prop("disabled", readOnly).On("click", [this]() { return ImportClick();
});
ViewNode exportButton = Button("secret-export", ViewTexts::kExport, "mdi-file-export");
exportButton.Prop("disabled", !vm.IsFileContentAvailable()).On("click", [this]() { return ExportClick(); });

// The rows are filled by moving nodes in, because an initializer list would copy each node with
// its children.
std::vector<ViewNode> passwordRow;
passwordRow.push_back(ViewNode("div").Style("flex: 1 1 auto;").Child(std::move(password)));
passwordRow.push_back(ViewNode("VSheet").Prop("elevation", 0).Child(std::move(hide)));
std::vector<ViewNode> fileRow;
fileRow.push_back(ViewNode("div").Style("flex: 1 1 auto;").Child(std::move(path)));
fileRow.push_back(std::move(import));
fileRow.push_back(std::move(exportButton));
return ViewNode("div")
    .Child(Section(Row(std::move(passwordRow))))
    .Child(Section(std::move(notes)))
    .Child(Section(std::move(content)))
    .Child(Section(Row(std::move(fileRow))));
}  // namespace Tavri::App::PasswordManager::Components

ViewNode SecretView::RenderClosed(SecretVm& vm) {
  // Gives the closed boxes their common look and no value. Only the path box is given a modelValue
  // below, so the closed form puts no password, notes or content note into the tree.
  const auto placeholder = [](const char* element, const char* testId, const char* label) {
    ViewNode node(element);
    node.TestId(testId)
        .Prop("label", label)
        .Prop("variant", "filled")
        .Prop("readonly", true)
        .Prop("disabled", true)
        .Prop("hideDetails", true);
    return node;
  };
  ViewNode password = placeholder("VTextField", "secret-password-closed", "Password (hidden)");
  password.Prop("density", "compact");
  ViewNode notes = placeholder("VTextarea", "secret-notes-closed", "Secret notes (hidden)");
  notes.Prop("rows", 5);
  ViewNode content = placeholder("VTextarea", "secret-file-content-closed", "File content (hidden)");
  content.Prop("rows", 2);
  ViewNode path = placeholder("VTextarea", "secret-file-path", "File path");
  path.Prop("rows", 2).Prop("modelValue", vm.FilePath());
  ViewNode show = Button("secret-show", "Show", "mdi-eye");
  // Without an item there is no secret to show: a live-looking button that does nothing would puzzle.
  show.Prop("disabled", !vm.DataModel()).On("click", [this]() { return ShowPasswordClick(); });

  std::vector<ViewNode> passwordRow;
  passwordRow.push_back(ViewNode("div").Style("flex: 1 1 auto;").Child(std::move(password)));
  passwordRow.push_back(ViewNode("VSheet").Prop("elevation", 0).Child(std::move(show)));
  return ViewNode("div")
      .Child(Section(Row(std::move(passwordRow))))
      .Child(Section(std::move(notes)))
      .Child(Section(std::move(content)))
      .Child(Section(std::move(path)));
}

QCoro::Task<> SecretView::ShowPasswordClick() {
  auto* vm = Vm();
  if (!vm || !vm->DataModel()) co_return;
  if (vm->IsConcealedNewSecret()) {
    // An unsaved item's secret is only in memory; it needs no phone to be shown again.
    vm->RevealNewSecret();
    co_return;
  }
  // The item asked for is remembered across the wait, so that it can be compared with the item
  // shown when the phone has answered.
  auto info = vm->DataModel();
  auto folder = Context().Folder();
  const auto result = co_await Context().ResourceOpenSecret(*folder, *info);
  if (result.IsError()) {
    co_await App().ShowFailureAsync(result.Message().value_or("The secret could not be opened."),
                                    "the secret stays hidden.");
    co_return;
  }
  // The details may show another item by now; only this item's view model is refreshed.
  if (Vm() == vm && vm->DataModel() == info) vm->UpdateViewFromData();
}

QCoro::Task<> SecretView::HidePasswordClick() {
  if (auto* vm = Vm()) vm->CloseSecret();
  co_return;
}

// The mode is tested here as well as on the button, so a click that arrives in view mode changes
// nothing.
QCoro::Task<> SecretView::GeneratePasswordClick() {
  auto* vm = Vm();
  if (!vm || vm->Mode() == EditMode::View) co_return;
  vm->SetPassword(Vorkel::Common::Crypto::CryptoUtils::GetRandomPassword(kGeneratedPasswordLength));
  co_return;
}

// Without a view model or an item this stops silently; the other two stops show a box first. A
// closed secret is reported before a blank path, so with both wrong the user sees only the first
// message.
QCoro::Task<std::optional<std::string>> SecretView::CheckedPath() {
  auto* vm = Vm();
  if (!vm || !vm->DataModel()) co_return std::nullopt;
  if (!vm->IsSecretOpen()) {
    co_await App().ShowErrorAsync(kNotOpen);
    co_return std::nullopt;
  }
  if (vm->FilePath().find_first_not_of(" \t\r\n\f\v") == std::string::npos) {
    co_await App().ShowErrorAsync(kNoPath);
    co_return std::nullopt;
  }
  // The stripped path is written back, so the field, the file access and the closing message all
  // use the same text.
  vm->SetFilePath(Unquote(vm->FilePath()));
  co_return vm->FilePath();
}

ViewNode SecretView::SuccessMessage(const char* text, const std::string& path) const {
  return ViewNode("div")
      .Child(std::string(text))
      .Child(ViewNode("span").Class("font-weight-bold").Child(path))
      .Child(std::string(kClosing));
}

QCoro::Task<> SecretView::ImportClick() {
  const auto path = co_await CheckedPath();
  if (!path) co_return;
  std::error_code error;
  // The check follows links and gives false for a folder, a missing file and a path that cannot be
  // examined, so these share one message.
  if (!fs::is_regular_file(*path, error)) {
    co_await App().ShowErrorAsync(kNoSuchFile);
    co_return;
  }
  // The text is carried out of the try block because co_await is not allowed inside a catch
  // handler.
  std::optional<std::string> failure;
  try {
    auto bytes = ReadWhole(*path);
    if (auto* vm = Vm()) {
      vm->FileContentSet(std::move(bytes));
      vm->SetIsFileContentModified(true);
      vm->SetIsFilePathModified(true);
    }
  } catch (const FileFailure& caught) {
    // Reading has no prefix of its own for NotAllowed, so a file that vanishes after the check
    // above (ENOENT) gets the general one.
    const char* prefix = caught.kind == FailureKind::NoAccess ? kNoAccess
                         : caught.kind == FailureKind::InOut  ? kInOut
                                                              : kOtherFailure;
    failure = prefix + std::string(caught.what());
  } catch (const std::exception& caught) {
    failure = kOtherFailure + std::string(caught.what());
  }
  if (failure) {
    co_await App().ShowErrorAsync(*failure);
    co_return;
  }
  co_await App().ShowMessageBoxAsync(kSuccessTitle, SuccessMessage(kImported, *path));
}

QCoro::Task<> SecretView::ExportClick() {
  const auto path = co_await CheckedPath();
  if (!path) co_return;
  std::error_code error;
  // symlink_status looks at the path itself, so a link to a missing target counts as existing too.
  // This is the early answer; the exclusive create in WriteNew settles the case of a file that
  // appears in between.
  if (fs::exists(fs::symlink_status(*path, error))) {
    co_await App().ShowErrorAsync(kAlreadyExists);
    co_return;
  }
  std::optional<std::string> failure;
  try {
    auto* vm = Vm();
    if (!vm || !vm->FileContent()) throw FileFailure(FailureKind::Other, "the secret holds no file content.");
    WriteNew(*path, *vm->FileContent());
  } catch (const FileFailure& caught) {
    // EEXIST has the kind Other and would get the general prefix, so it is recognised by its text
    // and given the same message as the early check.
    if (caught.what() == std::string(std::strerror(EEXIST))) {
      failure = kAlreadyExists;
    } else {
      const char* prefix = caught.kind == FailureKind::NotAllowed ? kNotAllowed
                           : caught.kind == FailureKind::NoAccess ? kNoAccess
                           : caught.kind == FailureKind::InOut    ? kInOut
                                                                  : kOtherFailure;
      failure = prefix + std::string(caught.what());
    }
  } catch (const std::exception& caught) {
    failure = kOtherFailure + std::string(caught.what());
  }
  if (failure) {
    co_await App().ShowErrorAsync(*failure);
    co_return;
  }
  co_await App().ShowMessageBoxAsync(kSuccessTitle, SuccessMessage(kExported, *path));
}

}  // namespace Tavri::App::PasswordManager::Components
