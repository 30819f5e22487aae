/*
 * Maps a request path to the sentence a phone is refused with, using a fixed rule table checked in
 * order. Entries ending in a slash match every path under that folder; the others match only
 * exactly.
 */
#include "app/phone_access.h"

namespace kv::app {

std::string PhoneRefusal(std::string_view path) {
  struct Rule {
    std::string_view path;    // a trailing "/" covers the whole folder
    std::string_view refusal;
  };
  static constexpr Rule kRules[] = {
      {"/api/apikey", "open Wayloom Companion on your PC to change API keys; a phone can't"},
      {"/api/coach/", "open Wayloom Companion on your PC to sign in or out; a phone can't"},
      {"/api/account/", "open Wayloom Companion on your PC to sign in or out; a phone can't"},
      {"/api/bnet/login", "open Wayloom Companion on your PC to sign in or out; a phone can't"},
      {"/api/bnet/logout", "open Wayloom Companion on your PC to sign in or out; a phone can't"},
      {"/bnet/", "open Wayloom Companion on your PC to sign in or out; a phone can't"},
      {"/api/install", "open Wayloom Companion on your PC to install the addon; a phone can't"},
      {"/api/update", "open Wayloom Companion on your PC to update it; a phone can't"},
      {"/api/phone/", kPhoneAccessRefusal},
      {"/api/qr.png", kPhoneAccessRefusal},
  };
  for (const auto& rule : kRules) {
    const bool folder = rule.path.ends_with('/');
    // Exact matching keeps /api/apikeys and /api/bnet/sync open while /api/apikey and
    // /api/bnet/login are refused.
    if (folder ? path.starts_with(rule.path) : path == rule.path) return std::string(rule.refusal);
  }
  // An empty string means allowed, so callers test for emptiness.
  return {};
}

}  // namespace kv::app
