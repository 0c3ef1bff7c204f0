/*
 * Checks the status handling of enclave responses. The typed tests run once for each of the two
 * response types, mostly storing a status through EnclaveResponseBase and reading it back through
 * the same struct. Encoded bytes serve where presence or an unchanged record has to be shown. A
 * last plain test takes a record that is no enclave response and expects the status operations to
 * fail.
 */
#include "platform_proto/enclave/EnclaveResponseBase.h"

#include <gtest/gtest.h>

#include "common/proto/TestHex.h"
#include "platform_proto/db_const/EnclaveRequestStatus.h"
#include "platform_proto/enclave/StatusResponse.pb.h"

namespace Vorkel::Proto::Enclave {
namespace {

using Common::Proto::ProtoBase;
using DbConst::EnclaveRequestStatus;

// Leaves the message unset, since no test that uses this helper looks at it.
EnclaveStatus Status(const char* requestId, int32_t fast, std::string_view status) {
  EnclaveStatus record;
  record.set_enclave_request_id(requestId);
  record.set_fast_response(fast);
  record.set_status(std::string(status));
  return record;
}

// An empty fixture that exists to carry the type parameter, which the test bodies see as
// TypeParam.
template <class T>
class EnclaveResponseTest : public testing::Test {};
using EnclaveResponses = testing::Types<ExistingUserEmailResponse, NewUserCertifyResponse>;
TYPED_TEST_SUITE(EnclaveResponseTest, EnclaveResponses);

TYPED_TEST(EnclaveResponseTest, ResponseWithoutStatusPassesNoTest) {
  const TypeParam response;
  EXPECT_FALSE(EnclaveResponseBase::GetEnclaveStatus(response).has_value());
  EXPECT_FALSE(EnclaveResponseBase::IsDelayedResponse(response));
  EXPECT_FALSE(EnclaveResponseBase::IsFastResponse(response));
  EXPECT_FALSE(EnclaveResponseBase::IsApproved(response));
  EXPECT_FALSE(EnclaveResponseBase::IsPending(response));
  EXPECT_FALSE(EnclaveResponseBase::IsRejected(response));
}

TYPED_TEST(EnclaveResponseTest, DelayedAndFastFollowRequestIdAndFastValue) {
  // Delayed needs a non-blank request id, and fast needs a value above 0 on top: "id" with 0 is
  // delayed but not fast, while an empty id with 1 is neither. The blank rows include U+3000, a
  // space outside ASCII, and the INT32 limits check the sign at both ends.
  const struct {
    const char* requestId;
    int32_t fast;
    bool delayed, isFast;
  } cases[] = {
      {"", 1, false, false},   {" \t\r\n", 5, false, false},  {"\u3000", 1, false, false},
      {"id", 0, true, false},  {"id", -1, true, false},       {"id", INT32_MIN, true, false},
      {" id ", 1, true, true}, {"id", INT32_MAX, true, true},
  };
  for (const auto& c : cases) {
    TypeParam response;
    EnclaveResponseBase::SetEnclaveStatus(response, std::optional(Status(c.requestId, c.fast, "")));
    EXPECT_EQ(EnclaveResponseBase::IsDelayedResponse(response), c.delayed) << c.requestId << c.fast;
    EXPECT_EQ(EnclaveResponseBase::IsFastResponse(response), c.isFast) << c.requestId << c.fast;
  }
}

// The request id is left empty and the fast value 0, which shows that these tests depend on the
// status text alone. Case, a leading space and a trailing line feed each spoil the match.
TYPED_TEST(EnclaveResponseTest, StatusTestsCompareTheTextExactly) {
  const struct {
    std::string status;
    bool approved, pending, rejected;
  } cases[] = {
      {std::string(EnclaveRequestStatus::Approved), true, false, false},
      {std::string(EnclaveRequestStatus::Pending), false, true, false},
      {std::string(EnclaveRequestStatus::Rejected), false, false, true},
      {"approved", false, false, false},
      {" " + std::string(EnclaveRequestStatus::Approved), false, false, false},
      {std::string(EnclaveRequestStatus::Pending) + "\n", false, false, false},
      {"", false, false, false},
  };
  for (const auto& c : cases) {
    TypeParam response;
    EnclaveResponseBase::SetEnclaveStatus(response, std::optional(Status("", 0, c.status)));
    EXPECT_EQ(EnclaveResponseBase::IsApproved(response), c.approved) << c.status;
    EXPECT_EQ(EnclaveResponseBase::IsPending(response), c.pending) << c.status;
    EXPECT_EQ(EnclaveResponseBase::IsRejected(response), c.rejected) << c.status;
  }
}

TYPED_TEST(EnclaveResponseTest, SettingFromTextsReplacesTheStatusWhole) {
  TypeParam response;
  EnclaveResponseBase::SetEnclaveStatus(response, "first", 3, "Approved", "hello");
  // Taken before the second call, to show below that the copy keeps its old values.
  const auto earlier = EnclaveResponseBase::GetEnclaveStatus(response);

  // The absent texts must clear "Approved" and "hello", not leave them standing.
  EnclaveResponseBase::SetEnclaveStatus(response, "second", 0, std::nullopt, std::nullopt);
  const auto now = EnclaveResponseBase::GetEnclaveStatus(response);
  ASSERT_TRUE(now.has_value());
  EXPECT_EQ(now->enclave_request_id(), "second");
  EXPECT_EQ(now->fast_response(), 0);
  EXPECT_EQ(now->status(), "");
  EXPECT_EQ(now->message(), "");
  ASSERT_TRUE(earlier.has_value());
  EXPECT_EQ(earlier->enclave_request_id(), "first");
  EXPECT_EQ(earlier->message(), "hello");
}

TYPED_TEST(EnclaveResponseTest, AbsentRequestIdLeavesTheStatusAsItWas) {
  TypeParam response;
  EnclaveResponseBase::SetEnclaveStatus(response, "first", 1, "Pending", "m");
  const std::string before = ProtoBase::GetByteString(response);
  // The refused fast value and status differ from the stored ones, so a partial write of either
  // would change the bytes.
  EXPECT_THROW(EnclaveResponseBase::SetEnclaveStatus(response, std::nullopt, 2, "Approved", "m"),
               Common::ArgumentNullError);
  EXPECT_EQ(ProtoBase::GetByteString(response), before);
}

TYPED_TEST(EnclaveResponseTest, StoredStatusIsField1AndNoneRemovesIt) {
  TypeParam response;
  EnclaveResponseBase::SetEnclaveStatus(response, std::optional(EnclaveStatus()));
  // 0A is the key of field 1 with a length-delimited value and 00 its length, so an empty status
  // still counts as present.
  EXPECT_EQ(ProtoBase::GetByteArray(response), Common::Testing::Hex("0A 00"));
  EnclaveResponseBase::SetEnclaveStatus(response, std::optional<EnclaveStatus>());
  EXPECT_TRUE(ProtoBase::GetByteArray(response).empty());
  EXPECT_THROW(ProtoBase::GetDataType(response), Common::NotImplementedError);
}

TEST(EnclaveResponseBaseTest, OtherRecordsHaveNoStatus) {
  // kIsEnclaveResponse keeps its default of false for this type, so the calls compile and fail at
  // run time.
  StatusResponse record;
  EXPECT_THROW(EnclaveResponseBase::GetEnclaveStatus(record), Common::NotImplementedError);
  EXPECT_THROW(EnclaveResponseBase::SetEnclaveStatus(record, std::optional(EnclaveStatus())),
               Common::NotImplementedError);
  // The id is given, because NewStatus runs first and an absent one would raise ArgumentNullError
  // instead.
  EXPECT_THROW(EnclaveResponseBase::SetEnclaveStatus(record, "id", 1, "s", "m"), Common::NotImplementedError);
  EXPECT_THROW(EnclaveResponseBase::IsDelayedResponse(record), Common::NotImplementedError);
  EXPECT_THROW(EnclaveResponseBase::IsFastResponse(record), Common::NotImplementedError);
  EXPECT_THROW(EnclaveResponseBase::IsApproved(record), Common::NotImplementedError);
  EXPECT_THROW(EnclaveResponseBase::IsPending(record), Common::NotImplementedError);
  EXPECT_THROW(EnclaveResponseBase::IsRejected(record), Common::NotImplementedError);
}

}  // namespace
}  // namespace Vorkel::Proto::Enclave
