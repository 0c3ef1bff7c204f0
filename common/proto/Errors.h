#pragma once

#include <stdexcept>
#include <string>

namespace Vorkel::Common {

// The failure kinds of the record and cryptography layers. Each is its own type so that callers and tests can
// tell a failed check of ours from a malformed input or a programming fault.

// A failed check of the system's own: wrong key algorithm, type or length, an unsupported value.
class ApplicationError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class ArgumentError : public std::invalid_argument {
 public:
  using std::invalid_argument::invalid_argument;
};

// A required value was missing.
class ArgumentNullError : public ArgumentError {
 public:
  using ArgumentError::ArgumentError;
};

// A base operation that the concrete type does not provide.
class NotImplementedError : public std::logic_error {
 public:
  using std::logic_error::logic_error;
};

class InvalidCastError : public std::logic_error {
 public:
  using std::logic_error::logic_error;
};

class InvalidOperationError : public std::logic_error {
 public:
  using std::logic_error::logic_error;
};

// Text that is not valid standard base64.
class FormatError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Bytes that are not a valid encoding of the expected record.
class ParseError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The cryptography library refused the input: failed authentication, a bad key or ciphertext.
class CryptographicError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

}  // namespace Vorkel::Common
