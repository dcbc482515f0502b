// Certificates for HTTPS tests, made by the openssl CLI into a folder: a CA, a server
// certificate it signed for 127.0.0.1 and localhost, and one it signed for another name, so
// a test can check that a client verifies both the chain and the host. EC P-256 keys keep it
// fast; they are valid for two days.
#pragma once

#include <string>

namespace vexa::test {

struct CertificatePair {
    std::string certificate;  // PEM file
    std::string key;          // PEM file, unencrypted
};

struct TestCertificates {
    std::string ca_certificate;  // PEM file to trust (curl --cacert, CURLOPT_CAINFO)
    CertificatePair matching;    // for 127.0.0.1 and localhost
    CertificatePair mismatched;  // for wrong.example.invalid only
};

// Throws std::runtime_error with openssl's message when it fails.
TestCertificates MakeTestCertificates(const std::string& folder);

}  // namespace vexa::test
