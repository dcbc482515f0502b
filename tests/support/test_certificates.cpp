/*
 * Builds a throwaway certificate authority and two server certificates by running the openssl
 * command line. MakeTestCertificates first writes a self-signed CA key and certificate into the
 * folder. SignedServerPair then makes a key and a signing request for each server and has the CA
 * sign the request, using an extension file that carries the alternative names. Every run goes
 * through RunOpenssl, which throws on a nonzero exit. The CA must exist before either pair is
 * signed, because signing reads ca.key from the same folder.
 */
#include "tests/support/test_certificates.h"

#include <stdexcept>
#include <vector>

#include "tests/support/process.h"
#include "tests/support/temp_dir.h"

namespace vexa::test {
namespace {

// args is taken by value so that the program name can be inserted at the front; args[1] is then
// the openssl subcommand named in the error message.
void RunOpenssl(std::vector<std::string> args) {
    args.insert(args.begin(), "openssl");
    ProcessResult result = RunProcess(args, std::chrono::seconds(60));
    if (result.exit_code != 0) {
        throw std::runtime_error("openssl " + args[1] + " failed: " + result.err);
    }
}

CertificatePair SignedServerPair(const std::string& folder, const std::string& name,
                                 const std::string& common_name, const std::string& alt_names,
                                 const TestCertificates& ca) {
    CertificatePair pair{folder + "/" + name + ".pem", folder + "/" + name + ".key"};
    const std::string request = folder + "/" + name + ".csr";
    const std::string extensions = folder + "/" + name + ".ext";
    WriteWholeFile(extensions, "subjectAltName=" + alt_names +
                                   "\nbasicConstraints=CA:FALSE\nextendedKeyUsage=serverAuth\n");
    RunOpenssl({"req", "-new", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1",
                "-nodes", "-keyout", pair.key, "-out", request, "-subj", "/CN=" + common_name});
    // -CAcreateserial lets openssl create the serial number file that signing needs, since none is
    // written beforehand.
    RunOpenssl({"x509", "-req", "-in", request, "-CA", ca.ca_certificate, "-CAkey",
                folder + "/ca.key", "-CAcreateserial", "-days", "2", "-extfile", extensions, "-out",
                pair.certificate});
    return pair;
}

}  // namespace

TestCertificates MakeTestCertificates(const std::string& folder) {
    TestCertificates certificates;
    certificates.ca_certificate = folder + "/ca.pem";
    RunOpenssl({"req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1",
                "-nodes", "-keyout", folder + "/ca.key", "-out", certificates.ca_certificate,
                "-days", "2", "-subj", "/CN=Vexa Test CA", "-addext",
                "basicConstraints=critical,CA:TRUE", "-addext",
                "keyUsage=critical,keyCertSign,cRLSign"});
    // Both pairs are signed by the same CA, so a client that trusts ca_certificate sees a valid
    // chain for each; only the host check tells them apart.
    certificates.matching =
        SignedServerPair(folder, "server", "127.0.0.1", "IP:127.0.0.1,DNS:localhost", certificates);
    certificates.mismatched = SignedServerPair(folder, "wrong", "wrong.example.invalid",
                                               "DNS:wrong.example.invalid", certificates);
    return certificates;
}

}  // namespace vexa::test
