/*
 * Maps an error kind to its page code; kinds the switch does not list become "unsupported",
 * including new ones.
 */
#include "updater/error.hpp"

namespace corvane::updater {

std::string_view code_of(ErrorKind kind) {
  switch (kind) {
    case ErrorKind::Request:
    case ErrorKind::DownloadRefused:
      return "network";
    case ErrorKind::Signature:
    case ErrorKind::SignatureNotUtf8:
      return "signature";
    default:
      return "unsupported";
  }
}

}  // namespace corvane::updater
