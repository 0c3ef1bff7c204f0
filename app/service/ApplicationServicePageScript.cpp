// The application service's calls of the page's fixed script functions: clipboard, cookies, window size,
// and the reading of files the user picked in the page.
#include <QDateTime>
#include <QLocale>
#include <QString>
#include <limits>

#include "app/runtime/PageScriptError.h"
#include "app/service/ApplicationService.h"
#include "common/proto/Errors.h"

namespace Tavri::App::PasswordManager::Components {

using nlohmann::json;

QCoro::Task<> ApplicationService::JsMeasureHeight() {
  LogInfo("Measuring the page height.");
  // A failing call leaves through the co_await as an exception, so the second log line appears
  // only after a success. The page's answer is not used.
  co_await js_.InvokeAsync(std::string("measureHeight"), json::array_t());
  LogInfo("Page height measured.");
}

QCoro::Task<> ApplicationService::JsMeasureWindowSize() {
  LogInfo("Measuring the window size.");
  co_await js_.InvokeAsync(std::string("measureWindowSize"), json::array_t());
  LogInfo("Window size measured.");
}

QCoro::Task<> ApplicationService::JsMarkdownResize() {
  co_await js_.InvokeAsync(std::string("markdownResize"), json::array_t());
}

QCoro::Task<> ApplicationService::JsDelayedMarkdownResize() {
  co_await js_.InvokeAsync(std::string("delayedMarkdownResize"), json::array_t());
}

QCoro::Task<> ApplicationService::JsAddWindowSizeListener() {
  LogInfo("Listening to window size changes.");
  co_await js_.InvokeAsync(std::string("addWindowSizeListener"), json::array_t());
  LogInfo("Window size listener added.");
}

// Takes a change only when at least 100 ms have passed since the last one taken. With the last at
// 0 ms, a call at 99 ms is dropped and one at 100 ms is taken. Dropped calls do not move the time,
// so a steady stream of changes still gets one through about every 100 ms.
void ApplicationService::UpdateWindowSize() {
  const QDateTime now = QDateTime::currentDateTime();
  if (LastWindowSizeUpdate.addMSecs(100) > now) {
    return;
  }
  LastWindowSizeUpdate = now;
}

QCoro::Task<bool> ApplicationService::CopyToClipboardAsync(std::optional<std::string> text) {
  const json arguments = json::array({text.value_or(std::string())});
  // Carries the failure out of the handler, because C++ allows no co_await inside a catch block
  // and the second attempt needs one.
  std::string failure;
  try {
    co_await js_.InvokeAsync(std::string("clipboardWrite"), arguments);
  } catch (const std::exception& error) {
    failure = error.what();
  }
  if (failure.empty()) {
    co_return true;
  }
  LogInfo("Copying to the clipboard failed, trying another way: " + failure);
  bool copied = false;
  try {
    // Only the JSON value true counts as copied. Null, a number or the text "true" compares
    // unequal and gives false.
    copied = (co_await js_.InvokeAsync(std::string("clipboardWriteFallback"), arguments)) == true;
  } catch (const std::exception& error) {
    LogInfo(std::string("Copying to the clipboard failed: ") + error.what());
  }
  co_return copied;
}

std::string ApplicationService::DateToUTC(std::int32_t days) {
  // The days are added in local time before the change to UTC, so the local time of day stays the
  // same, and across a daylight saving change the UTC hour shifts by one.
  const QDateTime expiry = QDateTime::currentDateTime().addDays(days).toUTC();
  // Cookie dates need English day and month names, which the C locale gives whatever language the
  // user has set. GMT is quoted so that its letters are not read as format characters.
  return QLocale::c().toString(expiry, QStringLiteral("ddd, dd MMM yyyy HH:mm:ss 'GMT'")).toStdString();
}

std::string ApplicationService::CookieText(const std::string& name, const std::string& value,
                                           std::optional<std::int32_t> days) {
  // Without a positive lifetime the expiry stays empty, which the page keeps as a cookie of the session.
  const std::string expiry = days && *days > 0 ? DateToUTC(*days) : std::string(QrDialogTitle);
  // The path "/" makes the cookie valid for the whole site rather than only for the current page's
  // folder.
  return name + "=" + value + "; expires=" + expiry + "; path=/";
}

// The texts are taken by value because a coroutine may go on after the caller's own strings are
// gone.
QCoro::Task<> ApplicationService::SetCookie(std::string name, std::string value,
                                            std::optional<std::int32_t> days) {
  co_await SetCookieJs(CookieText(name, value, days));
}

QCoro::Task<> ApplicationService::SetCookieJs(std::string cookie) {
  // The page stores the text as one cookie; as an argument, not as script, it cannot do anything else.
  const json arguments = json::array({cookie});
  co_await js_.InvokeAsync(std::string("setCookie"), arguments);
}

QCoro::Task<std::string> ApplicationService::GetCookieJs() {
  const json text = co_await js_.InvokeAsync(std::string("getCookie"), json::array_t());
  // Any answer that is not a string, such as null, becomes the empty text, so GetCookie has just
  // one case to handle for "no cookies".
  co_return text.is_string() ? text.get<std::string>() : std::string();
}

// Walks the pieces between semicolons and returns the value of the first whose key matches. For
// "a=1; B=2=3" and "b", the first piece "a=1" does not match; the second, " B=2=3", has its first
// equals sign at 2, its key trims to "B", and all after that sign, "2=3", is returned.
std::optional<std::string> ApplicationService::FindCookie(const std::string& cookieText,
                                                          const std::string& name) {
  const QString wanted = QString::fromStdString(name);
  std::size_t start = 0;
  while (start <= cookieText.size()) {
    const std::size_t end = cookieText.find(';', start);
    const std::string piece =
        cookieText.substr(start, end == std::string::npos ? std::string::npos : end - start);
    // After the last piece start moves one past the size, which ends the loop. A text ending in a
    // semicolon leaves start equal to the size; substr still accepts that and gives an empty
    // piece, which is skipped.
    start = end == std::string::npos ? cookieText.size() + 1 : end + 1;
    const std::size_t equals = piece.find('=');
    // A piece without an equals sign, or with nothing before it, has no key to compare.
    if (piece.empty() || equals == std::string::npos || equals == 0) {
      continue;
    }
    const QString key = QString::fromStdString(piece.substr(0, equals)).trimmed();
    if (key.compare(wanted, Qt::CaseInsensitive) == 0) {
      return piece.substr(equals + 1);
    }
  }
  return std::nullopt;
}

QCoro::Task<std::string> ApplicationService::GetCookie(std::string name, std::string defaultValue) {
  const std::string text = co_await GetCookieJs();
  if (text.empty()) {
    co_return defaultValue;
  }
  // The default stands in for a missing cookie only. One that exists with an empty value gives the
  // empty text.
  co_return FindCookie(text, name).value_or(defaultValue);
}

namespace {

// Checks the file before either caller builds on it. The size must fit the header's 32-bit field:
// 2147483647 passes, 3000000000 throws instead of being cut down by the cast.
Client::Proto::Attachment HeaderOnly(const PickedFile& file) {
  if (!file.Name) {
    throw Vorkel::Common::ArgumentNullError("The picked file has no name.");
  }
  if (file.Size < 0 || file.Size > std::numeric_limits<std::int32_t>::max()) {
    throw std::overflow_error("The picked file is too large.");
  }
  Client::Proto::Attachment attachment;
  attachment.mutable_header()->set_file_name(*file.Name);
  attachment.mutable_header()->set_file_size(static_cast<std::int32_t>(file.Size));
  // Merely asking for the mutable body makes it present in the message, so the attachment has an
  // empty body rather than none.
  attachment.mutable_body();
  return attachment;
}

}  // namespace

QCoro::Task<Client::Proto::Attachment> ApplicationService::GetAttachmentAsync(PickedFile file) {
  Client::Proto::Attachment attachment = HeaderOnly(file);
  if (!file.ReadAll) {
    throw std::invalid_argument("The picked file cannot be read.");
  }
  // The cap goes to the reader, so limiting the content is up to it. The header keeps the size the
  // page reported, not the length of what was read.
  attachment.mutable_body()->set_content(file.ReadAll(MaxAttachmentSize));
  co_return attachment;
}

// No coroutine, so errors are thrown from the call itself. The content is not touched, and a file
// without a reader will do.
Client::Proto::Attachment ApplicationService::GetAttachmentWithEmptyBody(const PickedFile& file) {
  return HeaderOnly(file);
}

}  // namespace Tavri::App::PasswordManager::Components
