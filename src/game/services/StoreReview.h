// Asks the player, once in the life of the installation, to rate the game in
// the store; after the store page was opened, the caller's follow-up runs
// when the game has the focus again.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "engine/scene/component.h"

namespace sg {

class StoreReview : public Component {
 public:
  static constexpr const char* kPrefKey = "store_review";
  static inline bool clickedStoreReview = false;
  static inline std::function<void()> onPostOk;

  static bool CanRequestStoreReview();
  // `id` names the occasion and only goes to analytics.
  static void RequestStoreReview(const std::string& id, std::function<void()> onOk, std::function<void()> onCancel,
                                 std::function<void()> onPostOk);
  // The game's store pages (build settings "store.android" and "store.ios").
  static std::string aosMarketUrl();
  static std::string iosMarketUrl();

  void OnApplicationFocus(bool focused) override;
};

// Whether the device is online: the platform's reachability, confirmed by a
// web request that must finish within 3 seconds of game time.
class InternetChecker {
 public:
  enum class EConnection : int32_t { DataNetwork = 0, LocalAreaNetwork = 1, Unavailable = 2, None = 3 };
  static constexpr float kLimitSeconds = 3.0f;
  // The address asked (build setting "connectivity.ping_address").
  static std::string ADDRESS_PINGTEST();

  static EConnection GetCurrentConnection();
  void StartCheck(Component* host);
  void Clear();
  bool IsDone = false;
  EConnection Connection = EConnection::None;

  InternetChecker() = default;
  InternetChecker(const InternetChecker&) = delete;
  InternetChecker& operator=(const InternetChecker&) = delete;
  ~InternetChecker();

 private:
  std::shared_ptr<InternetChecker*> self_;
};

const char* EConnectionName(InternetChecker::EConnection c);

}  // namespace sg
