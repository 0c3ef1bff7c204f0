/*
 * Pins the exact bytes that the vault's protobuf records serialize to, so that a renumbered or
 * retyped field fails here before it makes stored data unreadable. One table builds records,
 * encodes them through a shared helper and compares the result with hand-written hex. The
 * remaining tests go the other way, from bytes or base64 to a record, and fix what happens to
 * unknown fields, repeated occurrences, and empty or malformed input. The tests share no state and
 * may run in any order.
 */
#include <gtest/gtest.h>

#include <functional>

#include "common/proto/Errors.h"
#include "common/proto/ProtoBase.h"
#include "common/proto/TestHex.h"
#include "vault/Attachment.pb.h"
#include "vault/ExportFile.pb.h"
#include "vault/ExportedData.pb.h"
#include "vault/ResourceData.pb.h"
#include "vault/Secret.pb.h"

namespace Tavri::App::PasswordManager::Client::Proto {
namespace {

using Vorkel::Common::Bytes;
using Vorkel::Common::Proto::ProtoBase;
using Vorkel::Common::Testing::Hex;

template <class T>
Bytes Encode(const T& record) {
  return ProtoBase::GetByteArray(record);
}

TEST(VaultRecordLayoutTest, Encodings) {
  struct Case {
    const char* name;
    // A function rather than a finished record, so that records of different types fit in one
    // table and each is built only when its row runs.
    std::function<Bytes()> encode;
    Bytes expected;
  };
  // A tag byte is the field number times 8 plus the wire type: 12 is field 2 with type 2
  // (length-delimited), so 12 01 61 reads as field 2, one byte, "a". Fields at their default value
  // take no bytes, hence the empty results.
  const std::vector<Case> cases{
      {"empty ResourceData", [] { return Encode(ResourceData{}); }, {}},
      {"empty Secret", [] { return Encode(Secret{}); }, {}},
      {"empty ExportFile", [] { return Encode(ExportFile{}); }, {}},
      {"empty ExportedData", [] { return Encode(ExportedData{}); }, {}},
      {"empty ExportedResource", [] { return Encode(ExportedResource{}); }, {}},
      {"empty Attachment", [] { return Encode(Attachment{}); }, {}},
      {"empty AttachmentHeader", [] { return Encode(AttachmentHeader{}); }, {}},
      {"empty AttachmentBody", [] { return Encode(AttachmentBody{}); }, {}},
      {"ResourceData name a",
       [] {
         ResourceData data;
         data.set_resource_name("a");
         return Encode(data);
       },
       Hex("12 01 61")},
      {"ResourceData created at the epoch",
       [] {
         // Touching the sub-record is enough to make it present: it is written with length 0,
         // which keeps a time at the epoch distinct from no time at all.
         ResourceData data;
         data.mutable_created();
         return Encode(data);
       },
       Hex("3A 00")},
      {"ResourceData every field, in field order",
       [] {
         // The setters run from field 8 down to field 1, so the ascending output shows that call
         // order has no influence.
         ResourceData data;
         data.set_resource_id("i");
         data.mutable_created()->set_seconds(60);
         data.set_file_path("f");
         // The explicit length is needed because the content starts with a zero byte, at which a
         // plain literal would end.
         data.set_secret_envelope_bytes(std::string("\x00\x01", 2));
         data.set_resource_notes("n");
         data.set_username("u");
         data.set_resource_name("a");
         data.set_resource_type("t");
         return Encode(data);
       },
       Hex("0A 01 74  12 01 61  1A 01 75  22 01 6E  2A 02 00 01  32 01 66  3A 02 08 3C  42 01 69")},
      {"Secret every field",
       [] {
         Secret secret;
         secret.set_padding("pp");
         // FF is not valid UTF-8, so this also shows that file content passes through as raw
         // bytes.
         secret.set_file_content(std::string("\xFF", 1));
         secret.set_secret_notes("s");
         secret.set_password("p");
         return Encode(secret);
       },
       Hex("0A 01 70  12 01 73  1A 01 FF  22 02 70 70")},
      {"Secret with only an empty padding",
       [] {
         Secret secret;
         // Setting an empty value equals not setting it; a reader cannot tell the two apart.
         secret.set_padding("");
         return Encode(secret);
       },
       {}},
      {"ExportFile schema version 5 and data",
       [] {
         ExportFile file;
         file.set_encrypted_data("d");
         file.set_schema_version(5);
         return Encode(file);
       },
       Hex("08 05  22 01 64")},
      {"ExportFile as the system writes it",
       [] {
         ExportFile file;
         file.set_folder_path("/v");
         file.mutable_created()->set_seconds(120);
         return Encode(file);
       },
       Hex("12 02 2F 76  1A 02 08 78")},
      {"ExportedData two entries in list order",
       [] {
         ExportedData data;
         // Each entry gets its own 0A tag and length, here 3 bytes apiece.
         data.add_resources()->set_tavri_file_name("x");
         data.add_resources()->set_resource_name("y");
         return Encode(data);
       },
       Hex("0A 03 0A 01 78  0A 03 22 01 79")},
      {"ExportedResource file name first, file path and created last",
       [] {
         ExportedResource resource;
         // Present but empty, so field 12 still appears as 62 00.
         resource.mutable_created();
         resource.set_file_path("f");
         resource.set_secret_padding("p");
         resource.set_secret_file_content("c");
         resource.set_secret_notes("s");
         resource.set_secret_password("w");
         resource.set_resource_notes("n");
         resource.set_username("u");
         resource.set_resource_name("a");
         resource.set_resource_type("t");
         resource.set_resource_id("i");
         resource.set_tavri_file_name("x");
         return Encode(resource);
       },
       Hex("0A 01 78 12 01 69 1A 01 74 22 01 61 2A 01 75 32 01 6E 3A 01 77 42 01 73 4A 01 63 52 01 70 "
           "5A 01 66 62 00")},
      {"AttachmentHeader negative size takes ten bytes",
       [] {
         AttachmentHeader header;
         // A negative varint is extended to 64 bits and split into groups of 7: nine FF bytes
         // carry 63 bits, the final 01 the last one.
         header.set_file_size(-1);
         return Encode(header);
       },
       Hex("18 FF FF FF FF FF FF FF FF FF 01")},
      {"Attachment with header and body",
       [] {
         Attachment attachment;
         attachment.mutable_header()->set_file_name("a");
         attachment.mutable_body()->set_content("b");
         return Encode(attachment);
       },
       Hex("0A 03 0A 01 61  12 03 12 01 62")},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.encode(), c.expected) << c.name;
  }
}

// Rewriting a record must not drop fields that this schema does not know.
TEST(VaultRecordLayoutTest, UnknownFieldsAreKeptAndWrittenLast) {
  // Field 20 (tag A2 01) before field 4.
  const Bytes stored = Hex("A2 01 01 7A  22 01 70");
  const auto secret = Vorkel::Common::Proto::Create<Secret>(stored);
  EXPECT_EQ(secret.padding(), "p");
  EXPECT_EQ(Encode(secret), Hex("22 01 70  A2 01 01 7A"));
}

TEST(VaultRecordLayoutTest, LaterOccurrencesReplaceScalarsAndMergeRecords) {
  // The second 3A record carries only nanos (10 05), so the seconds of the first, 3C or 60,
  // survive the merge, while the name "a" is replaced by "b".
  const auto data =
      Vorkel::Common::Proto::Create<ResourceData>(Hex("12 01 61  3A 02 08 3C  12 01 62  3A 02 10 05"));
  EXPECT_EQ(data.resource_name(), "b");
  EXPECT_EQ(data.created().seconds(), 60);
  EXPECT_EQ(data.created().nanos(), 5);
}

TEST(VaultRecordLayoutTest, CreationFromBytesAndBase64) {
  using Vorkel::Common::Proto::Create;
  using Vorkel::Common::Proto::CreateFromBase64;

  // A record's own creation gives an all-default record for no bytes; the generic creation gives none.
  EXPECT_EQ(Encode(Create<ResourceData>(Bytes{})), Bytes{});
  EXPECT_FALSE(ProtoBase::Create<ResourceData>(Bytes{}).has_value());

  // Blank text counts as no record, not as malformed base64.
  EXPECT_FALSE(CreateFromBase64<Secret>("  \t").has_value());
  EXPECT_FALSE(CreateFromBase64<Secret>("").has_value());
  // "EgFh" decodes to 12 01 61, the name row of the table above.
  EXPECT_EQ(CreateFromBase64<ResourceData>("EgFh")->resource_name(), "a");
  EXPECT_THROW(CreateFromBase64<Secret>("not base64!"), Vorkel::Common::FormatError);
  // Field 4 announces five bytes but only one follows; broken record bytes raise a different error
  // type than broken base64 text.
  EXPECT_THROW(Create<ExportFile>(Hex("22 05 01")), Vorkel::Common::ParseError);
}

}  // namespace
}  // namespace Tavri::App::PasswordManager::Client::Proto
