#include "common/client/HttpResponseModel.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "common/client/CommonContext.h"
#include "common/client/ObservedResult.h"
#include "common/client/ResponseModel.h"
#include "common/client/StringResponse.h"

// A payload from outside this library, reached only through its own JSON hooks.
namespace Sample {

struct Item {
  std::optional<std::string> name;
  int count = 0;
};

template <class Json>
void to_json(Json& json, const Item& item) {
  json = Json::object();
  json["Name"] = item.name ? Json(*item.name) : Json(nullptr);
  json["Count"] = item.count;
}

template <class Json>
void from_json(const Json& json, Item& item) {
  const Json& name = json.at("Name");
  item.name = name.is_null() ? std::nullopt : std::optional<std::string>(name.template get<std::string>());
  item.count = json.at("Count").template get<int>();
}

}  // namespace Sample

namespace Vorkel::Common::Http {
namespace {

using Client::Api::CommonContext;
using nlohmann::ordered_json;
using test_support::Observe;
using test_support::ObservedResult;
using test_support::Texts;
using test_support::WithData;
using ::testing::HasSubstr;

const std::string kError(ResponseModelBase::ErrorStatus);
const std::string kSecondError(ResponseModelBase::SecondErrorStatus);
const std::optional<std::string> kAbsent;

TEST(HttpResponseModelTest, TakingThePayloadLeavesTheResultWithout) {
  HttpResponseModel<StringResponse> result;
  StringResponse payload;
  payload.SetStringValue("key material");
  result.SetData(payload);
  const auto taken = result.TakeData();
  ASSERT_TRUE(taken.has_value());
  EXPECT_EQ(taken->StringValue(), "key material");
  EXPECT_FALSE(result.Data().has_value());
  EXPECT_FALSE(result.TakeData().has_value());
}

TEST(HttpResponseModelTest, WritesDataFirstThenTheTexts) {
  struct Case {
    const char* name;
    std::function<ordered_json()> write;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {"string success", [] { return ordered_json(CommonContext::SuccessStringResponse("v")); },
       R"({"Data":{"StringValue":"v"},"Status":"","Message":"","FriendlyMessage":""})"},
      {"error without data", [] { return ordered_json(CommonContext::ErrorResponse<StringResponse>("bad")); },
       R"({"Data":null,"Status":"error","Message":"bad","FriendlyMessage":null})"},
      {"new result", [] { return ordered_json(HttpResponseModel<Sample::Item>()); },
       R"({"Data":null,"Status":null,"Message":null,"FriendlyMessage":null})"},
      {"outside payload",
       [] {
         return ordered_json(CommonContext::SuccessResponse<Sample::Item>(Sample::Item{"key", 2}));
       },
       R"({"Data":{"Name":"key","Count":2},"Status":"","Message":"","FriendlyMessage":""})"},
      {"response model with payload",
       [] { return ordered_json(ResponseModel<>::ErrorResponse<Sample::Item>("bad", "later")); },
       R"({"Data":null,"Status":"error","Message":"bad","FriendlyMessage":"later"})"},
      {"response model with text payload",
       [] { return ordered_json(ResponseModel<>::SuccessStringResponse("t")); },
       R"({"Data":"t","Status":"","Message":"","FriendlyMessage":""})"},
      {"response model without payload", [] { return ordered_json(ResponseModel<>::ErrorResponse("bad")); },
       R"({"Status":"error","Message":"bad","FriendlyMessage":""})"},
      {"base", [] { return ordered_json(ResponseModelBase()); },
       R"({"Status":null,"Message":null,"FriendlyMessage":null})"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.write().dump(), c.expected);
  }
}

TEST(HttpResponseModelTest, ReadsMembersWithoutRegardToCase) {
  struct Case {
    const char* name;
    std::string json;
    ObservedResult expected;
  };
  const std::vector<Case> cases = {
      {"declared names",
       R"({"Data":{"StringValue":"v"},"Status":"error","Message":"m","FriendlyMessage":"f"})",
       WithData(Texts(kError, "m", "f"), "v")},
      {"lower-case names", R"({"data":{"stringvalue":"v"},"status":"","message":"m","friendlymessage":"f"})",
       WithData(Texts("", "m", "f"), "v")},
      {"mixed-case names", R"({"dAtA":{"STRINGVALUE":"v"},"STATUS":"s"})",
       WithData(Texts("s", kAbsent, kAbsent), "v")},
      {"missing members", "{}", Texts(kAbsent, kAbsent, kAbsent)},
      {"null members", R"({"Data":null,"Status":null,"Message":null,"FriendlyMessage":null})",
       Texts(kAbsent, kAbsent, kAbsent)},
      {"empty payload", R"({"Data":{}})", WithData(Texts(kAbsent, kAbsent, kAbsent), kAbsent)},
      {"unknown members", R"({"Extra":[1,{"x":2}],"Status":"","Data":{"StringValue":"v","More":true}})",
       WithData(Texts("", kAbsent, kAbsent), "v")},
      {"second failure status kept", R"({"Status":")" + kSecondError + R"("})",
       Texts(kSecondError, kAbsent, kAbsent)},
      {"last of same-named members", R"({"status":"first","Status":"last"})",
       Texts("last", kAbsent, kAbsent)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto result = ordered_json::parse(c.json).get<HttpResponseModel<StringResponse>>();
    EXPECT_EQ(Observe(result), c.expected);
  }
}

TEST(HttpResponseModelTest, ReplyWithoutStatusIsNeitherFailureNorChanged) {
  const auto result =
      ordered_json::parse(R"({"Data":{"StringValue":"v"}})").get<HttpResponseModel<StringResponse>>();
  EXPECT_TRUE(result.IsSuccess());
  EXPECT_FALSE(result.IsError());
  EXPECT_EQ(result.Status(), std::nullopt);
}

TEST(HttpResponseModelTest, ReadingReplacesEveryFieldOfTheTarget) {
  auto target = CommonContext::ErrorStringResponse("stale");
  target.SetFriendlyMessage("stale");
  ordered_json::parse(R"({"Message":"fresh"})").get_to(target);
  EXPECT_EQ(Observe(target), Texts(kAbsent, "fresh", kAbsent));
}

TEST(HttpResponseModelTest, RoundTripKeepsEveryField) {
  auto original = CommonContext::ErrorResponse<Sample::Item>("bad", std::nullopt);
  original.SetData(Sample::Item{std::nullopt, -5});
  const auto read = ordered_json::parse(ordered_json(original).dump()).get<HttpResponseModel<Sample::Item>>();
  EXPECT_EQ(Observe(read), Observe(original));
  ASSERT_TRUE(read.Data().has_value());
  EXPECT_EQ(read.Data()->name, std::nullopt);
  EXPECT_EQ(read.Data()->count, -5);

  const auto model = ResponseModel<>::SuccessStringResponse("text");
  EXPECT_EQ(Observe(ordered_json(model).get<ResponseModel<std::string>>()), Observe(model));

  const auto withoutPayload = ResponseModel<>::ErrorResponse("bad");
  EXPECT_EQ(Observe(ordered_json(withoutPayload).get<ResponseModel<>>()), Observe(withoutPayload));
}

std::string DeeplyNested(int depth) { return std::string(depth, '[') + std::string(depth, ']'); }

TEST(HttpResponseModelTest, MalformedRepliesFailWithAClearErrorAndLeaveTheTarget) {
  struct Case {
    const char* name;
    std::string json;
    std::string mentions;
  };
  const std::vector<Case> cases = {
      {"null", "null", "must be a JSON object"},
      {"array", "[]", "must be a JSON object"},
      {"text", R"("error")", "must be a JSON object"},
      {"number", "42", "must be a JSON object"},
      {"status as number", R"({"Status":0})", "'Status'"},
      {"status as boolean", R"({"status":false})", "'Status'"},
      {"message as object", R"({"Message":{}})", "'Message'"},
      {"friendly message as array", R"({"FriendlyMessage":["a"]})", "'FriendlyMessage'"},
      {"data as text", R"({"Data":"v"})", "must be a JSON object"},
      {"data as array", R"({"Data":[]})", "must be a JSON object"},
      {"payload text as number", R"({"Data":{"StringValue":1}})", "'StringValue'"},
      {"deeply nested data", R"({"Data":)" + DeeplyNested(100000) + "}", "must be a JSON object"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto target = CommonContext::SuccessStringResponse("kept");
    try {
      ordered_json::parse(c.json).get_to(target);
      ADD_FAILURE() << "no exception";
    } catch (const std::invalid_argument& failure) {
      EXPECT_THAT(failure.what(), HasSubstr(c.mentions));
    }
    EXPECT_EQ(Observe(target), Observe(CommonContext::SuccessStringResponse("kept")));
  }
}

TEST(HttpResponseModelTest, PayloadReaderFailuresNameTheDataMember) {
  const std::vector<std::string> replies = {
      R"({"Data":{"Name":"n","Count":"7"}})",
      R"({"Data":{"Name":"n"}})",
      R"({"Data":{"Name":5,"Count":1}})",
  };
  for (const std::string& reply : replies) {
    SCOPED_TRACE(reply);
    const ordered_json json = ordered_json::parse(reply);
    try {
      json.get<HttpResponseModel<Sample::Item>>();
      ADD_FAILURE() << "no exception";
    } catch (const std::invalid_argument& failure) {
      EXPECT_THAT(failure.what(), HasSubstr("'Data'"));
    }
    EXPECT_THROW(json.get<ResponseModel<Sample::Item>>(), std::invalid_argument);
  }
}

TEST(HttpResponseModelTest, ResultsWithoutPayloadRejectMalformedReplies) {
  EXPECT_THROW(ordered_json::parse("[]").get<ResponseModelBase>(), std::invalid_argument);
  EXPECT_THROW(ordered_json::parse(R"({"Status":[]})").get<ResponseModel<>>(), std::invalid_argument);
}

}  // namespace
}  // namespace Vorkel::Common::Http
