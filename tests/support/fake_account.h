// FakeAccount: the maker's account service on 127.0.0.1, as far as the
// companion's calls go: e-mail sign-in with a one-time code, the account
// record, logout, settings sync, the device list, signing out other PCs and
// the recap e-mail and phone uploads (gzip-compressed; PhoneRequests()
// gives them unpacked). It keeps a small account of its own and answers with the
// service's bodies ({"error": {"message": ...}}, 401 for an unknown token);
// a scripted answer (Enqueue) takes the place of the next live one. Safe to
// script and inspect from the test thread while the server runs.
#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "support/scripted_server.h"

namespace kv::testing {

class FakeAccount : public ScriptedServer {
 public:
  // The code every sign-in takes.
  static constexpr char kCode[] = "123456";

  // Other calls (the recap e-mail, phone uploads) answer {"sent": true}
  // unless scripted.
  FakeAccount();
  // The requests to /v1/account/phone, in order, with gzip bodies unpacked
  // (a body that does not unpack is kept as "<not gzip>").
  std::vector<Recorded> PhoneRequests() const;
  // The recap-email answer.
  static Scripted Sent(bool sent);
  // The service's error body with `status`.
  static Scripted Error(int status, const std::string& message);

  // Signs a PC in directly and returns its token (another PC of the
  // account, or a token a test stores itself).
  std::string SignIn(const std::string& device);
  // The account record's fields the tests set.
  void SetGold(int64_t left, int64_t month, int64_t resets_at);
  void SetCoachModel(const std::string& api, const std::string& model);
  // Replaces the stored sync record (its "rev" is kept as given).
  void SetSync(json::Json record);
  // The stored sync record: rev, settings, keepKeys, keys.
  json::Json Sync() const;
  // The signed-in devices' tokens.
  size_t SignedIn() const;

 private:
  // Each answer below runs under the server's lock, one at a time.
  Scripted Login(const Recorded& request);
  Scripted Verify(const Recorded& request);
  Scripted Logout(const Recorded& request);
  Scripted Account(const Recorded& request);
  Scripted GetSync(const Recorded& request);
  Scripted PutSync(const Recorded& request);
  Scripted Devices(const Recorded& request);
  Scripted SignOutOthers(const Recorded& request);
  json::Json AccountRecord() const;
  // The device id of the request's bearer token, or "" when it has none.
  std::string DeviceOf(const Recorded& request) const;

  struct Device {
    std::string id;
    std::string name;
    int64_t seen = 0;
  };

  mutable std::mutex mu_;  // guards the members below
  std::string email_;
  std::map<std::string, std::string> codes_sent_;  // e-mail -> code
  std::map<std::string, std::string> tokens_;      // token -> device id
  std::vector<Device> devices_;                    // in sign-in order
  int next_ = 1;
  int64_t gold_left_ = 4200;
  int64_t gold_month_ = 5000;
  int64_t resets_at_ = 1798761600;
  std::string api_;
  std::string model_ = "claude-haiku-5-5";
  json::Json sync_ = json::Json{{"rev", 0}, {"keepKeys", false}};
};

}  // namespace kv::testing
