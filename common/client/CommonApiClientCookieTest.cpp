#include <memory>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "common/client/CommonApiClient.h"
#include "common/client/MemoryCookieProvider.h"
#include "common/proto/Errors.h"

namespace Vorkel::Common::Client::Api {
namespace {

constexpr const char* Host = "relay.example.test";

class CookieHeaderFixture : public ::testing::Test {
 protected:
  CookieHeaderFixture() : client_("https://relay.example.test", "test-app", store_) {}

  std::shared_ptr<Cookie::MemoryCookieProvider> store_ = std::make_shared<Cookie::MemoryCookieProvider>();
  CommonApiClient client_;
};

struct HeaderCase {
  const char* name;
  std::optional<std::string> apiKey;
  std::optional<std::string> storedCookie;
  std::optional<std::string> header;
};

void PrintTo(const HeaderCase& c, std::ostream* out) { *out << c.name; }

class CookieHeaderTest : public CookieHeaderFixture, public ::testing::WithParamInterface<HeaderCase> {};

TEST_P(CookieHeaderTest, JoinsTheStoredCookieAndTheApiKeyCookie) {
  const HeaderCase& c = GetParam();
  client_.SetApiKey(c.apiKey);
  if (c.storedCookie) {
    store_->SetCookie(Host, c.storedCookie);
  }
  EXPECT_EQ(client_.BuildCookieHeader(Host), c.header);

  HttpRequestMessage request;
  request.Url = QUrl("https://relay.example.test/path");
  client_.RequestCookieAdd(request);
  if (c.header && !c.header->empty()) {
    ASSERT_EQ(request.Headers.size(), 1u);
    EXPECT_EQ(request.Headers[0].first, "Cookie");
    EXPECT_EQ(request.Headers[0].second.toStdString(), *c.header);
  } else {
    EXPECT_TRUE(request.Headers.empty());
  }
}

// An empty stored cookie with no API key would make an empty header, which Qt does not send and HTTP does not
// allow; no header goes out instead.
INSTANTIATE_TEST_SUITE_P(Cases, CookieHeaderTest,
                         ::testing::Values(HeaderCase{"NoKeyNoCookie", std::nullopt, std::nullopt,
                                                      std::nullopt},
                                           HeaderCase{"NoKeyEmptyCookie", std::nullopt, "", ""},
                                           HeaderCase{"NoKeyCookie", std::nullopt, "sid=1", "sid=1"},
                                           HeaderCase{"EmptyKeyCookie", "", "sid=1", "sid=1"},
                                           HeaderCase{"BlankKeyCookie", " \t", "sid=1", "sid=1"},
                                           HeaderCase{"KeyNoCookie", "k-123", std::nullopt, "ApiKey=k-123"},
                                           HeaderCase{"KeyEmptyCookie", "k-123", "", "ApiKey=k-123"},
                                           HeaderCase{"KeyBlankCookie", "k-123", "  ", "ApiKey=k-123"},
                                           HeaderCase{"KeyCookie", "k-123", "sid=1", "sid=1; ApiKey=k-123"}),
                         [](const auto& info) { return std::string(info.param.name); });

// The API key comes from the settings; a key that could end the cookie or the header line must not go out.
TEST_F(CookieHeaderFixture, RefusesAnApiKeyThatIsNoValidCookieValue) {
  for (const std::string key : {"a;b", "a b", " a", "a,b", "a\"b", "a\\b", "a\r\nX-Injected: 1", "ключ"}) {
    SCOPED_TRACE(key);
    client_.SetApiKey(key);
    EXPECT_THROW(client_.BuildCookieHeader(Host), ArgumentError);
  }
  client_.SetApiKey("Ab0-_.~!#$%&'()*+/:<=>?@[]^`{|}");
  EXPECT_EQ(client_.BuildCookieHeader(Host), "ApiKey=Ab0-_.~!#$%&'()*+/:<=>?@[]^`{|}");
}

// A cookie file is outside input: a line break in it would add a header line of its own to the request, and
// refusing every request over it would lock the client out for good. The bad cookie goes; the request goes
// out without it.
TEST_F(CookieHeaderFixture, DropsAStoredCookieThatCouldNotHaveBeenStored) {
  const std::string bad[] = {"sid=1\r\nX-Injected: 1", "sid=a b",   "sid=1,other=2",
                             "no-equals-sign",         "=nameless", "sid=" + std::string(5000, 'x')};
  client_.SetApiKey("k-123");
  for (const std::string& cookie : bad) {
    SCOPED_TRACE(cookie.substr(0, 20));
    store_->SetCookie(Host, cookie);
    HttpRequestMessage request;
    request.Url = QUrl("https://relay.example.test/path");
    client_.RequestCookieAdd(request);
    ASSERT_EQ(request.Headers.size(), 1u);
    EXPECT_EQ(request.Headers[0].second, "ApiKey=k-123");
    EXPECT_EQ(store_->GetCookie(Host).value_or(""), "");
  }
}

TEST(CookieHeaderWithoutStoreTest, FailsWithTheMissingStoreMessage) {
  CommonApiClient client;
  HttpRequestMessage request;
  request.Url = QUrl("https://relay.example.test/path");
  try {
    client.RequestCookieAdd(request);
    FAIL() << "no failure";
  } catch (const InvalidOperationError& failure) {
    EXPECT_EQ(failure.what(), CommonApiClient::MissingCookieStoreMessage);
  }
}

struct SaveCase {
  const char* name;
  // As Qt hands them over: repeated Set-Cookie lines in one entry, separated by line feeds.
  std::optional<QByteArray> setCookie;
  std::optional<std::string> stored;
};

void PrintTo(const SaveCase& c, std::ostream* out) { *out << c.name; }

class CookieSaveTest : public CookieHeaderFixture, public ::testing::WithParamInterface<SaveCase> {};

TEST_P(CookieSaveTest, KeepsTheFirstCookieUpToItsFirstSemicolon) {
  store_->SetCookie(Host, "old=1");
  HttpResponseMessage response;
  response.StatusCode = 200;
  response.Headers.append(qMakePair(QByteArray("Content-Type"), QByteArray("application/json")));
  if (GetParam().setCookie) {
    response.Headers.append(qMakePair(QByteArray("set-cookie"), *GetParam().setCookie));
  }
  client_.ResponseCookieSave(response, " RELAY.example.test");
  EXPECT_EQ(store_->GetCookie(Host), GetParam().stored);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CookieSaveTest,
    ::testing::Values(
        SaveCase{"NoHeader", std::nullopt, "old=1"}, SaveCase{"Plain", QByteArray("sid=2"), "sid=2"},
        SaveCase{"WithAttributes", QByteArray("sid=2; Path=/; HttpOnly"), "sid=2"},
        SaveCase{"Several", QByteArray("sid=2; Path=/\nother=3"), "sid=2"},
        SaveCase{"EmptyValue", QByteArray(""), ""}, SaveCase{"OnlyAttributes", QByteArray("; Path=/"), ""},
        SaveCase{"SpacesAroundThePair", QByteArray(" sid=2 ; Path=/"), "sid=2"},
        SaveCase{"QuotedValue", QByteArray("sid=\"2\""), "sid=\"2\""},
        // A cookie that could not be sent back leaves the old one in place.
        SaveCase{"ControlCharacter", QByteArray("sid=2\x01"), "old=1"},
        SaveCase{"LineBreakInValue", QByteArray("sid=2\rX: 1"), "old=1"},
        SaveCase{"SpaceInValue", QByteArray("sid=a b"), "old=1"},
        SaveCase{"NoName", QByteArray("=2"), "old=1"}, SaveCase{"NoEqualsSign", QByteArray("sid"), "old=1"},
        SaveCase{"TooLong", QByteArray("sid=") + QByteArray(5000, 'x'), "old=1"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace Vorkel::Common::Client::Api
