#include <gtest/gtest.h>

#include "common/client/HttpResponseModel.h"
#include "common/proto/ProtoBaseJson.h"
#include "common/proto/TypedContainers.h"

namespace Vorkel::Common::Http {
namespace {

using Proto::ProtoBase;
using Proto::StringObject;

// A record payload travels as one base64 string; an empty record and no record must stay apart.
TEST(HttpResponseModelRecordTest, RecordPayloadKeepsAbsentApartFromEmpty) {
  HttpResponseModel<StringObject> withValue;
  withValue.SetData(Proto::Records::StringObject::CreateWithString("ok"));
  const nlohmann::ordered_json written = withValue;
  EXPECT_EQ(written["Data"], ProtoBase::GetBase64String(*withValue.Data()));
  const auto readBack = written.get<HttpResponseModel<StringObject>>();
  ASSERT_TRUE(readBack.Data().has_value());
  EXPECT_EQ(readBack.Data()->value(), "ok");

  for (const auto* body : {R"({"Data":null})", R"({"Data":""})", R"({"Data":"  "})", R"({})"}) {
    const auto parsed = nlohmann::json::parse(body).get<HttpResponseModel<StringObject>>();
    EXPECT_FALSE(parsed.Data().has_value()) << body;
  }
  EXPECT_THROW(nlohmann::json::parse(R"({"Data":"%%%"})").get<HttpResponseModel<StringObject>>(),
               std::exception);
}

}  // namespace
}  // namespace Vorkel::Common::Http
