#include "app/run.hpp"
#include "embedded_ui/assets.hpp"

namespace corvane {

// Every request of the application origin is answered from the embedded
// table; HTML pages carry the release policy with the script hashes.
fw::ProtocolHandler make_app_protocol(const config::AppContext& context) {
  return [table = context.assets, policy = context.config.security.release_policy](const fw::HttpRequest& request) {
    assets::AppResponse answer = assets::serve_app_request(table, policy, {request.uri, request.method});
    fw::HttpResponse response;
    response.status = answer.status;
    response.headers = std::move(answer.headers);
    response.body = std::move(answer.body);
    return response;
  };
}

}  // namespace corvane
