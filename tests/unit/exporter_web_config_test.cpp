// The web configuration file as the Prometheus exporters write it: what is taken, what ends
// start-up with the key named; bcrypt checks through the system's crypt_r; the exporter's
// account of itself in the text format.
#include "exporter/core/basic_auth.h"
#include "exporter/core/server_account.h"
#include "exporter/core/web_config.h"

#include <prometheus/text_serializer.h>

#include <gtest/gtest.h>

#include <sstream>

using namespace kestrova;

namespace {

// bcrypt, cost 4, of "secret"; the second in the $2y$ form.
const std::string kSecretHash = "$2b$04$dIYxwrUGBMTZeayUu6KIy.GG4McKY0ELPo7QZfsOFKOVcJrBQSNbu";
// Cost 4 means 2^4 = 16 rounds, the lowest bcrypt allows, which keeps the checks below quick. The
// salt differs from that of the first hash too, so neither can stand in for the other by swapping
// the prefix.
const std::string kSecretHashY = "$2y$04$8mD.IGPZi/RmGkxhv.ibZOC.kaWtZfAicr5OUU.br5uxDn7KaSF.G";

// Fixes the directory against which relative paths in the YAML are resolved, so tests can expect
// full paths. A refusal comes back as an empty optional with the reason in problem.
std::optional<WebConfig> parse(const std::string& yaml, std::string& problem) {
    return parseWebConfig(yaml, "/etc/kestrova", problem);
}

} // namespace

// One document that uses the TLS, HTTP and user sections together. The two hashes are written once
// as a plain scalar and once in single quotes, since users may write either.
TEST(WebConfigTest, TakesTheExportersFormat) {
    std::string problem;
    const std::optional<WebConfig> config =
        parse("tls_server_config:\n"
              "  cert_file: tls/server.crt\n"
              "  key_file: /keys/server.key\n"
              "  client_auth_type: RequireAndVerifyClientCert\n"
              "  client_ca_file: ca.crt\n"
              "  min_version: TLS13\n"
              "  prefer_server_cipher_suites: true\n"
              "http_server_config:\n"
              "  http2: false\n"
              "  headers:\n"
              "    x-frame-options: deny\n"
              "    Strict-Transport-Security: max-age=31536000\n"
              "basic_auth_users:\n"
              "  prometheus: " +
                  kSecretHash +
                  "\n"
                  "  grafana: '" +
                  kSecretHashY + "'\n",
              problem);
    ASSERT_TRUE(config) << problem;
    ASSERT_TRUE(config->tls);
    // A relative path is joined to the directory given to parse, so tls/server.crt becomes
    // /etc/kestrova/tls/server.crt, while the absolute key path below stays as written.
    EXPECT_EQ(config->tls->certFile, "/etc/kestrova/tls/server.crt");
    EXPECT_EQ(config->tls->keyFile, "/keys/server.key");
    EXPECT_EQ(config->tls->clientCaFile, "/etc/kestrova/ca.crt");
    EXPECT_EQ(config->tls->clientAuth, ClientAuth::RequireAndVerifyClientCert);
    EXPECT_EQ(config->tls->minVersion, TlsVersion::Tls13);
    // The YAML sets no max_version, so this is the default and not a value read from the file.
    EXPECT_EQ(config->tls->maxVersion, TlsVersion::Tls13);
    EXPECT_EQ(config->users.size(), 2U);
    EXPECT_EQ(config->users.at("grafana"), kSecretHashY);
    // Header names come back in their canonical spelling: x-frame-options in the file is
    // X-Frame-Options here. The values are unchanged.
    const HeaderFields expected = {{"X-Frame-Options", "deny"},
                                   {"Strict-Transport-Security", "max-age=31536000"}};
    EXPECT_EQ(config->headers, expected);
}

TEST(WebConfigTest, EmptyFileOrSectionsServePlainHttpToAnyone) {
    // An empty document, one with only a comment, and sections whose value is null must all parse
    // successfully. A section key without content counts as absent, so tls stays unset instead of
    // failing for want of a certificate.
    for (const char* yaml : {"", "# nothing\n", "tls_server_config:\nbasic_auth_users:\n"}) {
        std::string problem;
        const std::optional<WebConfig> config = parse(yaml, problem);
        ASSERT_TRUE(config) << yaml << ": " << problem;
        EXPECT_FALSE(config->tls) << yaml;
        EXPECT_TRUE(config->users.empty()) << yaml;
    }
}

TEST(WebConfigTest, RefusesNamingTheFault) {
    // A section that has both required files. Cases append lines with the same two-space indent,
    // which continue this map, so the added line is what causes the refusal.
    const std::string tls = "tls_server_config:\n  cert_file: a\n  key_file: b\n";
    // Each case pairs a document with a fragment its message must contain. Some faults lie in a
    // combination: TLS13 as minimum and TLS12 as maximum are each accepted values but leave no
    // version between them, and a client_ca_file is refused when no client_auth_type asks for
    // verification.
    const std::pair<std::string, const char*> cases[] = {
        {"tls_server_confg:\n  cert_file: a\n", "unknown key 'tls_server_confg'"},
        {tls + "  cert_fil: a\n", "unknown key 'tls_server_config.cert_fil'"},
        {"http_server_config:\n  header: {}\n", "unknown key 'http_server_config.header'"},
        {tls + "  cipher_suites: [TLS_AES_128_GCM_SHA256]\n",
         "tls_server_config.cipher_suites is not supported"},
        {"rate_limit:\n  interval: 1s\n", "rate_limit is not supported"},
        {"tls_server_config:\n  cert_file: a\n", "needs both cert_file and key_file"},
        {tls + "  min_version: TLS11\n", "TLS below 1.2"},
        {tls + "  min_version: TLS10\n", "TLS below 1.2"},
        {tls + "  max_version: TLS11\n", "TLS below 1.2"},
        {tls + "  min_version: SSL3\n", "none of TLS12, TLS13"},
        {tls + "  min_version: TLS13\n  max_version: TLS12\n", "max_version is below"},
        {tls + "  client_auth_type: RequireAndVerifyClientCert\n", "needs client_ca_file"},
        {tls + "  client_ca_file: ca.crt\n", "does not verify"},
        {tls + "  client_auth_type: Always\n", "none of NoClientCert"},
        {"basic_auth_users:\n  alice: secret\n",
         "basic_auth_users.alice: the password is no bcrypt"},
        {"basic_auth_users:\n  alice: $1$abc$def\n", "no bcrypt"},
        {"basic_auth_users:\n  'a:b': " + kSecretHash + "\n", "holds ':'"},
        {"basic_auth_users:\n  - alice\n", "map of user"},
        {"http_server_config:\n  headers:\n    Server: mine\n", "'Server' cannot be set"},
        {"http_server_config:\n  headers:\n    X-Frame-Options: allow\n", "not allowed"},
        {"tls_server_config: [\n", "not valid YAML: line"},
        {"- a\n- b\n", "the file must be a map"},
    };
    for (const auto& [yaml, named] : cases) {
        std::string problem;
        EXPECT_FALSE(parse(yaml, problem)) << yaml;
        // Searching for a fragment leaves the rest of the wording free to change, but the key or
        // reason has to stay in it.
        EXPECT_NE(problem.find(named), std::string::npos) << yaml << "\n  said: " << problem;
    }
}

TEST(BcryptTest, ChecksPasswordsWithTheSystemsCrypt) {
    EXPECT_TRUE(bcryptMatches("secret", kSecretHash));
    EXPECT_TRUE(bcryptMatches("secret", kSecretHashY));
    // Near misses: another case, a trailing blank, nothing at all, and one character short. A
    // check that trimmed or truncated its input would accept one of them.
    for (const char* wrong : {"Secret", "secret ", "", "secre"}) {
        EXPECT_FALSE(bcryptMatches(wrong, kSecretHash)) << wrong;
    }
    // The stored string equals the password but is no hash, so plain equality must not count as a
    // match.
    EXPECT_FALSE(bcryptMatches("secret", "secret"));
    // The next check shows the constant to be a well-formed hash, so this mismatch does not come
    // from its form.
    EXPECT_FALSE(bcryptMatches("anything", kUnknownUserHash));
    EXPECT_TRUE(isBcryptHash(kUnknownUserHash));
    // Each string breaks one rule: cost 03 is below the minimum of 4, the second is one character
    // short, $2x$ is not an accepted prefix, and '!' is outside the bcrypt alphabet.
    for (const char* hash : {"$2b$03$dIYxwrUGBMTZeayUu6KIy.GG4McKY0ELPo7QZfsOFKOVcJrBQSNbu",
                             "$2b$04$dIYxwrUGBMTZeayUu6KIy.GG4McKY0ELPo7QZfsOFKOVcJrBQSNb",
                             "$2x$04$dIYxwrUGBMTZeayUu6KIy.GG4McKY0ELPo7QZfsOFKOVcJrBQSNbu",
                             "$2b$04$dIYxwrUGBMTZeayUu6KIy.GG4McKY0ELPo7QZfsOFKOVcJrBQSN!u"}) {
        EXPECT_FALSE(isBcryptHash(hash)) << hash;
    }
}

TEST(ServerAccountTest, CountsInTheTextFormat) {
    ServerAccount account;
    account.scrapeStarted();
    account.scrapeStarted();
    // With bounds at 0.05 and 0.1, 0.07 first counts in the 0.1 bucket; 3 first counts in the 5
    // bucket. Buckets are cumulative, so 2.5 still shows 1 while 5 and +Inf show 2.
    account.scrapeEnded("/metrics", 0.07);
    account.scrapeEnded("/metrics", 3);
    // Three scrapes started and two ended, which leaves the gauge at 1.
    account.scrapeStarted();
    account.refused("unauthorized");
    account.refused("unauthorized");
    std::ostringstream text;
    prometheus::TextSerializer().Serialize(text, account.families());
    const std::string out = text.str();
    // The closing newline is part of each expected line, so that a value of 1 cannot match the
    // start of 10 or 1.5.
    for (const char* line :
         {"kestrova_exporter_scrapes_in_flight 1\n",
          "kestrova_exporter_scrape_duration_seconds_bucket{handler=\"/metrics\",le=\"0.05\"} 0\n",
          "kestrova_exporter_scrape_duration_seconds_bucket{handler=\"/metrics\",le=\"0.1\"} 1\n",
          "kestrova_exporter_scrape_duration_seconds_bucket{handler=\"/metrics\",le=\"2.5\"} 1\n",
          "kestrova_exporter_scrape_duration_seconds_bucket{handler=\"/metrics\",le=\"5\"} 2\n",
          "kestrova_exporter_scrape_duration_seconds_bucket{handler=\"/metrics\",le=\"+Inf\"} 2\n",
          "kestrova_exporter_scrape_duration_seconds_count{handler=\"/metrics\"} 2\n",
          "kestrova_exporter_requests_refused_total{reason=\"unauthorized\"} 2\n",
          // Every reason from the start, so that a rate over it is defined at once.
          "kestrova_exporter_requests_refused_total{reason=\"header_timeout\"} 0\n",
          "# TYPE kestrova_exporter_scrape_duration_seconds histogram\n"}) {
        EXPECT_NE(out.find(line), std::string::npos) << line << "\n" << out;
    }
    // Only with a web configuration file.
    EXPECT_EQ(out.find("web_config"), std::string::npos);
    // The first call brings the reload gauge into the output, and a failed reload is shown as 0
    // instead of being left out.
    account.setConfigReloaded(false);
    std::ostringstream again;
    prometheus::TextSerializer().Serialize(again, account.families());
    EXPECT_NE(again.str().find("kestrova_exporter_web_config_last_reload_successful 0\n"),
              std::string::npos);
}
