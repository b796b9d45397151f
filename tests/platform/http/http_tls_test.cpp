// TLS: a server whose certificate nobody vouches for is refused; trusting its CA makes it work.
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <gtest/gtest.h>
#include <httplib.h>

#include <cstdio>

#include "http_test_support.h"
#include "platform/http/http_client.h"
#include "support/listen_thread.h"

namespace {

using httptest::PumpUntilDone;
using platform::HttpClient;
using platform::HttpSettings;
using platform::HttpStatus;

// A self-signed certificate for 127.0.0.1, usable as its own trust anchor.
void WriteSelfSignedCertificate(const std::filesystem::path& certFile, const std::filesystem::path& keyFile) {
    // An ASSERT in this helper returns from the helper only, not from the calling test, which goes
    // on to check server.is_valid().
    EVP_PKEY* key = EVP_EC_gen("P-256");
    ASSERT_NE(key, nullptr);
    X509* cert = X509_new();
    // X.509 versions count from zero, so 2 means version 3, the one that allows the extensions
    // added below.
    X509_set_version(cert, 2);
    ASN1_INTEGER_set(X509_get_serialNumber(cert), 1);
    // Both offsets are seconds from now: valid since a minute ago, until an hour ahead.
    X509_gmtime_adj(X509_getm_notBefore(cert), -60);
    X509_gmtime_adj(X509_getm_notAfter(cert), 3600);
    X509_set_pubkey(cert, key);
    X509_NAME* name = X509_get_subject_name(cert);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("127.0.0.1"),
                               -1, -1, 0);
    // Issuer equal to subject is what makes the certificate self-issued. The name is copied, so
    // the CN has to be in it already.
    X509_set_issuer_name(cert, name);
    X509V3_CTX ctx;
    X509V3_set_ctx_nodb(&ctx);
    X509V3_set_ctx(&ctx, cert, cert, nullptr, nullptr, 0);
    // A client connecting to an IP address matches it against an IP entry in the alternative
    // names, and CA:TRUE lets the certificate act as its own issuer.
    for (const auto& [nid, value] : {std::pair{NID_subject_alt_name, "IP:127.0.0.1"},
                                     std::pair{NID_basic_constraints, "critical,CA:TRUE"}}) {
        X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value);
        ASSERT_NE(ext, nullptr);
        // Position -1 appends. The certificate keeps its own copy, so the extension is freed here.
        X509_add_ext(cert, ext, -1);
        X509_EXTENSION_free(ext);
    }
    // Signing comes last because the signature covers every field set above; a later change would
    // invalidate it. The call returns the signature's size, or 0 on failure.
    ASSERT_GT(X509_sign(cert, key, EVP_sha256()), 0);
    FILE* out = std::fopen(certFile.c_str(), "w");
    PEM_write_X509(out, cert);
    std::fclose(out);
    out = std::fopen(keyFile.c_str(), "w");
    // With no cipher given the key is written unencrypted, so the server can load it without a
    // passphrase.
    PEM_write_PrivateKey(out, key, nullptr, nullptr, 0, nullptr, nullptr);
    std::fclose(out);
    X509_free(cert);
    EVP_PKEY_free(key);
}

TEST(HttpTlsTest, CertificatesAreVerified) {
    httptest::TempDir dir;
    const auto certFile = dir.path() / "cert.pem";
    const auto keyFile = dir.path() / "key.pem";
    WriteSelfSignedCertificate(certFile, keyFile);
    httplib::SSLServer server(certFile.c_str(), keyFile.c_str());
    ASSERT_TRUE(server.is_valid());
    server.Get("/hello",
               [](const httplib::Request&, httplib::Response& res) { res.set_content("hi", "text/plain"); });
    // Binding comes before listening because the address needs the port number the system picked.
    const int port = server.bind_to_any_port("127.0.0.1");
    ASSERT_GT(port, 0);
    testsupport::ListenThread listening(server);
    ASSERT_TRUE(listening.listening());
    const std::string url = "https://127.0.0.1:" + std::to_string(port) + "/hello";

    struct Case {
        const char* name;
        bool trustCa;
        HttpStatus status;
    };
    const Case cases[] = {
        {"unknown issuer is refused", false, HttpStatus::Failed},
        {"trusted CA is accepted", true, HttpStatus::Succeeded},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        HttpSettings settings;
        settings.connectTimeout = std::chrono::seconds(5);
        settings.stallTimeout = std::chrono::seconds(5);
        // Server and address are the same in both cases, and each builds its own client, so trust
        // in the CA is the only difference.
        if (c.trustCa) settings.caFile = certFile.string();
        HttpClient client(settings);
        auto request = client.Get(url);
        PumpUntilDone(client, request);
        EXPECT_EQ(request->Status(), c.status) << request->Error();
        if (c.status == HttpStatus::Failed) {
            // The message must mention the certificate, otherwise a time-out or a refused
            // connection would pass for a failed verification.
            EXPECT_NE(request->Error().find("certificate"), std::string::npos) << request->Error();
        } else {
            EXPECT_EQ(request->Text(), "hi");
        }
    }
}

}  // namespace
