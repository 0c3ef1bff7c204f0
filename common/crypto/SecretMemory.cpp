/*
 * Overwrites secrets where they lie before their storage is released, through OPENSSL_cleanse,
 * which is not optimized away as a plain memset may be. A record is walked by reflection down
 * through nested records and unknown fields, and cleared only afterwards.
 */
#include "common/crypto/SecretMemory.h"

#include <google/protobuf/reflection.h>
#include <google/protobuf/unknown_field_set.h>
#include <openssl/crypto.h>

#include <vector>

namespace Vorkel::Common::Crypto {

namespace {

using google::protobuf::FieldDescriptor;

// Reflection hands out string fields read-only; the strings themselves belong to the (non-const) record, so
// overwriting their characters in place is sound.
void WipeInPlace(const std::string& text) { OPENSSL_cleanse(const_cast<char*>(text.data()), text.size()); }

// A length-delimited value may be a nested record of unknown type; its raw bytes are wiped whole,
// while groups are already parsed and need recursion.
void WipeUnknownFields(google::protobuf::UnknownFieldSet& fields) {
  for (int i = 0; i < fields.field_count(); ++i) {
    auto* field = fields.mutable_field(i);
    if (field->type() == google::protobuf::UnknownField::TYPE_LENGTH_DELIMITED) {
      SecretMemory::Wipe(*field->mutable_length_delimited());
    } else if (field->type() == google::protobuf::UnknownField::TYPE_GROUP) {
      WipeUnknownFields(*field->mutable_group());
    }
  }
}

void WipeFields(google::protobuf::Message& message) {
  const auto* reflection = message.GetReflection();
  std::vector<const FieldDescriptor*> fields;
  // ListFields returns only fields that are set, so MutableMessage below does not create absent
  // nested records.
  reflection->ListFields(message, &fields);
  for (const auto* field : fields) {
    if (field->cpp_type() == FieldDescriptor::CPPTYPE_STRING) {
      std::string scratch;
      if (field->is_repeated()) {
        for (int i = 0; i < reflection->FieldSize(message, field); ++i) {
          WipeInPlace(reflection->GetRepeatedStringReference(message, field, i, &scratch));
        }
      } else {
        WipeInPlace(reflection->GetStringReference(message, field, &scratch));
      }
    } else if (field->cpp_type() == FieldDescriptor::CPPTYPE_MESSAGE) {
      if (field->is_repeated()) {
        for (int i = 0; i < reflection->FieldSize(message, field); ++i) {
          WipeFields(*reflection->MutableRepeatedMessage(&message, field, i));
        }
      } else {
        WipeFields(*reflection->MutableMessage(&message, field));
      }
    }
  }
  WipeUnknownFields(*reflection->MutableUnknownFields(&message));
}

}  // namespace

void SecretMemory::Wipe(google::protobuf::Message& message) {
  WipeFields(message);
  // Clearing first would leave ListFields nothing to find, while the old characters could remain
  // in memory.
  message.Clear();
}

void SecretMemory::Wipe(Bytes& bytes) {
  // The overwrite needs the size that clear() then sets to zero.
  OPENSSL_cleanse(bytes.data(), bytes.size());
  bytes.clear();
}

// Serves fixed-size arrays, which cannot be emptied and are left holding zeros.
void SecretMemory::WipeRaw(void* data, std::size_t size) { OPENSSL_cleanse(data, size); }

void SecretMemory::Wipe(std::string& text) {
  OPENSSL_cleanse(text.data(), text.size());
  text.clear();
}

}  // namespace Vorkel::Common::Crypto
