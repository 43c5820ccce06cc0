#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "bundles/desktopservicesetup/implementation/version_document.hpp"

namespace desktopservicesetup {
namespace {

TEST(TrustedUrl, IsHttpsOrThisComputer) {
  for (char const* url :
       {"https://host.example/a.json", "https://host.example:8443/a?b=c", "https://127.0.0.1/",
        "http://localhost/a", "http://localhost:8080/a", "http://127.0.0.1:1/a", "http://[::1]/a",
        "http://[::1]:80/a", "http://localhost"}) {
    EXPECT_TRUE(isTrustedUrl(url)) << url;
  }
}

TEST(TrustedUrl, IsNoOtherServerByHttp) {
  for (char const* url :
       {"http://host.example/a", "http://127.0.0.1.host.example/", "http://localhost.example/",
        "http://localhost@host.example/", "http://127.0.0.1:1@host.example/",
        "http://host.example/?http://localhost/", "http://host.example#@localhost/", "http://[::1",
        "http://[::1].host.example/", "http://", "http:///a", "http://:80/"}) {
    EXPECT_FALSE(isTrustedUrl(url)) << url;
  }
}

TEST(TrustedUrl, IsNoOtherSchemeAndNoOddText) {
  for (char const* url :
       {"", "https:", "https://", "ftp://localhost/a", "file:///C:/a", "HTTPS://host.example/",
        "//host.example/a", "C:\\a", "https://user:word@host.example/",
        "https://host.example\\@localhost/", "https://host.example/a b", "https://host.example/\n",
        "https://h\xC3\xB6st.example/"}) {
    EXPECT_FALSE(isTrustedUrl(url)) << url;
  }
}

TEST(Version, IsDigitsAndDots) {
  for (char const* text : {"1", "1.2", "25.1.0.1"}) EXPECT_TRUE(isVersion(text)) << text;
  for (char const* text : {"", ".", "1.a", " 1", "1 ", "v1", "-1", "1\n"}) {
    EXPECT_FALSE(isVersion(text)) << text;
  }
  EXPECT_FALSE(isVersion(std::string(65, '1')));
}

std::string documentWith(std::string const& package) {
  std::string const hash(64, 'a');
  return R"({"version": 1, "serviceHostVersion": "2.0", "installer": {"url": "https://h/i",)"
         R"("size": 1, "sha256": ")" +
         hash + R"("}, "package": )" + package + "}";
}

TEST(VersionDocument, TellsVersionAndDownloads) {
  std::string const hash(64, '0');
  auto const document = parseVersionDocument(
      "name",
      documentWith(R"({"url": "https://h/p", "size": 4294967295, "sha256": ")" + hash + "\"}"));
  EXPECT_EQ(document.serviceHostVersion, "2.0");
  EXPECT_EQ(document.installer.url, "https://h/i");
  EXPECT_EQ(document.installer.size, 1u);
  EXPECT_EQ(document.package.size, 4294967295u);
  EXPECT_EQ(document.package.sha256, hash);
}

TEST(VersionDocument, IsWhatTheReadmeShows) {
  std::ifstream file(SHOWN_VERSION_DOCUMENT);
  auto const document =
      parseVersionDocument("name", std::string(std::istreambuf_iterator<char>(file), {}));
  EXPECT_EQ(document.serviceHostVersion, "25.2.0.1");
  EXPECT_EQ(document.installer.size, 262u);
  EXPECT_EQ(document.package.url, "https://downloads.example/brantixservicehost.zip");
}

TEST(VersionDocument, RefusesDownloadsThatAreNotDescribedWell) {
  std::string const hash(64, '0');
  std::string const rest = R"("size": 1, "sha256": ")" + hash + "\"}";
  for (std::string const& package :
       {std::string("null"), std::string("{}"), std::string("[]"), "{" + rest,
        R"({"url": 1, )" + rest, R"({"url": "http://h/p", )" + rest,
        R"({"url": "https://h/p", "size": -1, "sha256": ")" + hash + "\"}",
        R"({"url": "https://h/p", "size": 1.5, "sha256": ")" + hash + "\"}",
        R"({"url": "https://h/p", "size": "1", "sha256": ")" + hash + "\"}",
        R"({"url": "https://h/p", "size": 4294967296, "sha256": ")" + hash + "\"}",
        std::string(R"({"url": "https://h/p", "size": 1})"),
        R"({"url": "https://h/p", "size": 1, "sha256": ")" + hash.substr(1) + "\"}",
        R"({"url": "https://h/p", "size": 1, "sha256": ")" + std::string(64, 'A') + "\"}"}) {
    EXPECT_THROW(parseVersionDocument("name", documentWith(package)), std::runtime_error)
        << package;
  }
}

TEST(VersionDocument, RefusesAnotherFormat) {
  EXPECT_THROW(parseVersionDocument("name", R"({"version": 2})"), std::runtime_error);
  EXPECT_THROW(parseVersionDocument("name", std::string(60000, '[')), std::runtime_error);
}

}  // namespace
}  // namespace desktopservicesetup
