// Opens the values of a store file, once with this user's key from the
// Secret Service and once with a fresh random key, and prints what each
// could read: {"userKey": {key: value | null}, "otherKey": {key: value | null}}.
#include <cstdio>
#include <fstream>
#include <iostream>
#include <iterator>

#include <nlohmann/json.hpp>

#include "platform/store/protection.hpp"
#include "platform/store/secret_key.hpp"

using namespace corvane::platform::store;

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s STORE-FILE\n", argv[0]);
    return 2;
  }
  std::ifstream in(argv[1]);
  auto file = nlohmann::json::parse(std::string(std::istreambuf_iterator<char>(in), {}), nullptr, false);
  if (!file.is_object()) {
    std::fprintf(stderr, "%s is not a store file\n", argv[1]);
    return 2;
  }
  ValueProtector user(&fetch_keyring_key);
  ValueProtector other([] { return std::optional(random_key()); });
  if (!user.available()) {
    std::fprintf(stderr, "no per-user key from the Secret Service\n");
    return 3;
  }
  nlohmann::json out = {{"userKey", nlohmann::json::object()}, {"otherKey", nlohmann::json::object()}};
  for (auto& [key, value] : file.items()) {
    std::string text = value.is_string() ? value.get<std::string>() : value.dump();
    for (auto [name, protector] : {std::pair{"userKey", &user}, std::pair{"otherKey", &other}}) {
      auto plain = protector->open(text);
      // A sealed value holds the JSON text of the stored value.
      auto parsed = plain ? nlohmann::json::parse(*plain, nullptr, false) : nlohmann::json(nullptr);
      out[name][key] = parsed.is_discarded() ? nlohmann::json(*plain) : parsed;
    }
  }
  std::cout << out.dump() << "\n";
  return 0;
}
