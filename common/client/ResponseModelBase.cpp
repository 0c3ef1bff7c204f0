/*
 * Derives success, error and the thrown exception from the status text, and gathers failure
 * messages in one string.
 */
#include "common/client/ResponseModelBase.h"

#include "common/proto/Errors.h"

#include <algorithm>
#include <stdexcept>

namespace Vorkel::Common::Http {

namespace {

constexpr std::string_view kErrorSeparator = "; ";
constexpr std::string_view kThrowPrefix = "The operation failed (";
constexpr std::string_view kThrowSuffix = ")";

bool IsBlank(const std::optional<std::string>& text) {
  return !text || std::all_of(text->begin(), text->end(), [](char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
  });
}

}  // namespace

// An absent status compares unequal to a text, so a new result is a success.
bool ResponseModelBase::IsSuccess() const { return status_ != ErrorStatus; }

bool ResponseModelBase::IsError() const { return status_ == ErrorStatus || status_ == SecondErrorStatus; }

void ResponseModelBase::SetError() { status_ = std::string(ErrorStatus); }

void ResponseModelBase::SetError(std::optional<std::string> message) {
  SetError();
  message_ = std::move(message);
}

void ResponseModelBase::AddError(std::optional<std::string> message) {
  SetError();
  // With nothing but white space to keep, the addition takes its place and no separator is
  // written.
  if (IsBlank(message_)) {
    message_ = std::move(message);
    return;
  }
  message_->append(kErrorSeparator);
  message_->append(message.value_or(""));
}

void ResponseModelBase::ThrowIfError() const {
  // A result with SecondErrorStatus returns here without a throw, because the test is IsSuccess
  // and not IsError.
  if (IsSuccess()) {
    return;
  }
  throw ApplicationError(std::string(kThrowPrefix) + message_.value_or("") + std::string(kThrowSuffix));
}

}  // namespace Vorkel::Common::Http
