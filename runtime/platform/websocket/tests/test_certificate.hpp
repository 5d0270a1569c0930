/*
 * Builds a P-256 key and an X.509 certificate signed with that same key, and returns both as PEM
 * text. The certificate's fields and extensions are set first and the signature comes last,
 * because it covers everything set before it. The key and the certificate are held in unique_ptrs,
 * so the std::runtime_error thrown by a failed check still frees them.
 */
#pragma once
// A self-signed certificate made at test time, for the loopback TLS server.

#include <memory>
#include <stdexcept>
#include <string>

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

namespace vesk::platform::testing {

struct TestCertificate {
  std::string certificatePem;
  std::string privateKeyPem;
};

// `subjectAltNames` in OpenSSL's configuration form, e.g. "DNS:localhost,IP:127.0.0.1".
inline TestCertificate makeSelfSignedCertificate(const std::string& subjectAltNames) {
  auto fail = [](const char* what) { throw std::runtime_error(std::string("test certificate: ") + what); };
  std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key(EVP_EC_gen("P-256"), EVP_PKEY_free);
  if (!key) fail("key");
  std::unique_ptr<X509, decltype(&X509_free)> certificate(X509_new(), X509_free);
  X509* x = certificate.get();
  // Versions count from zero: 2 means X.509 v3, the version that allows the extensions added
  // below.
  X509_set_version(x, 2);
  ASN1_INTEGER_set(X509_get_serialNumber(x), 1);
  // Valid from an hour ago, so a slightly late clock still accepts it, until a day from now.
  X509_gmtime_adj(X509_getm_notBefore(x), -3600);
  X509_gmtime_adj(X509_getm_notAfter(x), 24 * 3600);
  X509_set_pubkey(x, key.get());
  X509_NAME* name = X509_get_subject_name(x);
  X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("loopback test"), -1, -1,
                             0);
  X509_set_issuer_name(x, name);
  X509V3_CTX context;
  X509V3_set_ctx_nodb(&context);
  X509V3_set_ctx(&context, x, x, nullptr, nullptr, 0);
  for (auto [nid, value] : {std::pair{NID_subject_alt_name, subjectAltNames.c_str()},
                            std::pair{NID_basic_constraints, "critical,CA:TRUE"}}) {
    X509_EXTENSION* extension = X509V3_EXT_conf_nid(nullptr, &context, nid, value);
    if (!extension) fail("extension");
    // X509_add_ext stores a copy, so the extension made here still has to be freed.
    X509_add_ext(x, extension, -1);
    X509_EXTENSION_free(extension);
  }
  if (X509_sign(x, key.get(), EVP_sha256()) == 0) fail("sign");

  auto pem = [](auto write) {
    std::unique_ptr<BIO, decltype(&BIO_free)> bio(BIO_new(BIO_s_mem()), BIO_free);
    write(bio.get());
    char* data = nullptr;
    // The bytes belong to the BIO, so they are copied into the string before the BIO is freed.
    long size = BIO_get_mem_data(bio.get(), &data);
    return std::string(data, static_cast<std::size_t>(size));
  };
  TestCertificate result;
  result.certificatePem = pem([&](BIO* bio) { PEM_write_bio_X509(bio, x); });
  result.privateKeyPem =
      pem([&](BIO* bio) { PEM_write_bio_PrivateKey(bio, key.get(), nullptr, nullptr, 0, nullptr, nullptr); });
  return result;
}

}  // namespace vesk::platform::testing
