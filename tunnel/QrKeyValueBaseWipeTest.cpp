// Writing a QR command text leaves no part of its session key in freed memory.
#include <string>

#include <gtest/gtest.h>

#include "common/crypto/SecretMemory.h"
#include "testing/FreedTextWatch.h"
#include "tunnel/QrCommand.h"

namespace Vorkel::Common::Data {
namespace {

using Tavri::Testing::FreedHolding;

TEST(QrKeyValueBaseWipeTest, WritingTheTextFreesNoBlockHoldingPartOfTheSessionKey) {
  // Long enough to outgrow every small buffer, with characters that are percent-encoded.
  const std::string key = "CLYCEiBuSROYOezr1I0cWwK6pwLbqDmtOW/D2eTAqMD6n4C77Q+secretkeytail==";
  QrCommand command;
  command.SetQrVer("2");
  command.SetCmd("keyop");
  command.SetServer("http://127.0.0.1:5000/");
  command.SetSessionKey(key);
  command.SetClientProtocolVersion("1.0.0");
  const std::string start = key.substr(0, 16);
  std::string text;
  EXPECT_EQ(FreedHolding(start, [&] { text = command.ToQrString(); }), 0);
  EXPECT_NE(text.find("sessionkey=" + start), std::string::npos) << text;
  Crypto::SecretMemory::Wipe(text);
}

}  // namespace
}  // namespace Vorkel::Common::Data
