#include "ServiceUnderTest.h"

namespace vmp::service::test {
namespace {

TEST(ServiceTls, ServesHttpsWithTheGivenCertificateAndNothingPlain) {
    TempFolder folder;
    const auto made = runCommand({"/usr/bin/openssl", "req", "-x509", "-newkey", "ec", "-pkeyopt",
                                  "ec_paramgen_curve:prime256v1", "-nodes", "-days", "2", "-subj",
                                  "/CN=127.0.0.1", "-addext", "subjectAltName=IP:127.0.0.1", "-keyout",
                                  folder.file("key.pem"), "-out", folder.file("cert.pem")});
    ASSERT_EQ(made.exitCode, 0) << made.errors;
    ServiceUnderTest service(Backend::Sqlite);
    ASSERT_EQ(service.command({"user", "add", "tls@example.org"}, "tls password\n").exitCode, 0);
    ASSERT_TRUE(service.start({"--tls-cert", folder.file("cert.pem"), "--tls-key", folder.file("key.pem")}));
    ASSERT_EQ(service.baseUrl().rfind("https://127.0.0.1:", 0), 0u) << service.baseUrl();

    service.trustCertificate(folder.file("cert.pem"));
    const Answer login =
        service.requestJson("POST", "/api/v1/auth/login",
                            nlohmann::json{{"email", "tls@example.org"}, {"password", "tls password"}});
    EXPECT_EQ(login.status, 200) << login.body;
    const Answer started =
        service.requestJson("POST", "/api/v1/auth/app-login/start", nlohmann::json::object());
    EXPECT_EQ(started.json.value("url", ""), service.baseUrl() + "/app-anmeldung")
        << "links use the https address";
    const std::string cookie = service.request("GET", "/konto").headers.find("Set-Cookie")->second;
    EXPECT_NE(cookie.find("; Secure"), std::string::npos) << cookie;

    httplib::Client plain("http" + service.baseUrl().substr(5));
    EXPECT_FALSE(plain.Get("/api/v1/me")) << "no plain HTTP answer on the TLS port";
}

}  // namespace
}  // namespace vmp::service::test
