/*
 * Feeds protobuf a record it must refuse, with Qt's message handler replaced by one that collects
 * lines and with stderr captured, then checks where the complaint went.
 */
#include "common/client/ProtobufLogRouting.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/proto/TypedContainers.h"

namespace Vorkel::Common::Client {
namespace {

struct LoggedLine {
  std::string category;
  std::string text;
};

// Qt takes a plain function pointer as its handler, which can carry no state, so the lines are
// kept in a static.
std::vector<LoggedLine>& Logged() {
  static std::vector<LoggedLine> lines;
  return lines;
}

void Capture(QtMsgType, const QMessageLogContext& context, const QString& text) {
  Logged().push_back({context.category ? context.category : "", text.toStdString()});
}

// A text field that is not valid UTF-8 fails the record, and protobuf says so: through Qt's logging, not on
// stderr.
TEST(ProtobufLogRoutingTest, ProtobufsOwnLinesGoThroughQtLogging) {
  ProtobufLogRouting::Install();
  Logged().clear();
  const QtMessageHandler previous = qInstallMessageHandler(Capture);
  ::testing::internal::CaptureStderr();
  Proto::TypedMessage message;
  // The bytes are field 1, a length of 2, and two bytes that never occur in UTF-8.
  const bool parsed = message.ParseFromString(std::string("\x0A\x02\xFF\xFE", 4));
  const std::string stderrText = ::testing::internal::GetCapturedStderr();
  // Put back before the assertions, since a failed ASSERT leaves the test at once and Capture
  // would stay installed.
  qInstallMessageHandler(previous);

  EXPECT_FALSE(parsed);
  EXPECT_EQ(stderrText, "");
  ASSERT_EQ(Logged().size(), 1u);
  EXPECT_EQ(Logged()[0].category, "vorkel.protobuf");
  EXPECT_NE(Logged()[0].text.find("UTF-8"), std::string::npos) << Logged()[0].text;
}

}  // namespace
}  // namespace Vorkel::Common::Client
