// The HTTP transport verifies TLS peers: a server whose certificate no trusted
// authority signed is refused as a TLS failure before any request is sent.

#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <openssl/x509.h>

#include <boost/asio.hpp>
#include <boost/asio/ssl.hpp>

#include <atomic>
#include <thread>

#include "runtime/platform/http/http_transport.hpp"

namespace vesk::platform {
namespace {

namespace asio = boost::asio;
using tcp = asio::ip::tcp;

// A throwaway self-signed certificate for 127.0.0.1, made in memory.
struct SelfSigned {
  EVP_PKEY* key = EVP_EC_gen("P-256");
  X509* certificate = X509_new();

  SelfSigned() {
    X509_set_version(certificate, 2);
    ASN1_INTEGER_set(X509_get_serialNumber(certificate), 1);
    X509_gmtime_adj(X509_getm_notBefore(certificate), 0);
    X509_gmtime_adj(X509_getm_notAfter(certificate), 3600);
    X509_set_pubkey(certificate, key);
    X509_NAME* name = X509_get_subject_name(certificate);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("127.0.0.1"), -1, -1,
                               0);
    X509_set_issuer_name(certificate, name);
    X509_sign(certificate, key, EVP_sha256());
  }
  ~SelfSigned() {
    X509_free(certificate);
    EVP_PKEY_free(key);
  }
};

TEST(HttpTransportTls, UntrustedServerCertificateIsATlsFailure) {
  SelfSigned identity;
  ASSERT_NE(identity.key, nullptr);
  asio::ssl::context tls(asio::ssl::context::tls_server);
  ASSERT_EQ(SSL_CTX_use_certificate(tls.native_handle(), identity.certificate), 1);
  ASSERT_EQ(SSL_CTX_use_PrivateKey(tls.native_handle(), identity.key), 1);

  asio::io_context io;
  tcp::acceptor acceptor(io, tcp::endpoint(asio::ip::make_address("127.0.0.1"), 0));
  auto port = acceptor.local_endpoint().port();
  std::atomic<bool> requestSeen{false};
  std::thread server([&] {
    boost::system::error_code error;
    tcp::socket socket(io);
    acceptor.accept(socket, error);
    if (error) return;
    asio::ssl::stream<tcp::socket> stream(std::move(socket), tls);
    stream.handshake(asio::ssl::stream_base::server, error);
    if (error) return;  // the client refused us, as it should
    char byte;
    if (asio::read(stream, asio::buffer(&byte, 1), error) == 1) requestSeen = true;
  });

  JdkHttpTransport transport(JdkHttpTransport::defaultClientFactory());
  core::execution::OperationControl control([] { return false; }, core::execution::PlatformDuration(10, 0));
  std::string uri = "https://127.0.0.1:" + std::to_string(port) + "/";
  try {
    transport.send(PlatformHttpRequest(HttpMethod::GET, uri, {}), control);
    ADD_FAILURE() << "an untrusted server was accepted";
  } catch (const PlatformHttpException& failure) {
    EXPECT_EQ(failure.operation(), HttpOperation::SEND);
    EXPECT_EQ(failure.failure(), HttpFailure::TLS);
    EXPECT_EQ(failure.uri(), uri);
  }
  // The server thread accepted before the handshake the transport refused;
  // the acceptor is closed once that thread is done with it.
  server.join();
  boost::system::error_code ignored;
  acceptor.close(ignored);
  EXPECT_FALSE(requestSeen);
}

}  // namespace
}  // namespace vesk::platform
