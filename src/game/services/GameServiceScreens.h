// The platform's own screens, drawn over the game as a platform draws them:
// the achievement list, the leaderboard and the small banner of an unlock or a
// sign-in. They live on the service's own canvas above the game's, and close by
// their button or by the back key. An answer that arrives after its screen has
// closed is dropped.
#pragma once

#include <deque>
#include <string>
#include <vector>

#include "engine/math/math.h"
#include "engine/scene/component.h"
#include "engine/scene/object.h"
#include "platform/services/game_service_backend.h"

namespace sg {

class Text;
class RectTransform;

class GameServiceScreens {
 public:
  static constexpr const char* kOverlayPath = "Prefabs_UI/GameService/Overlay";
  static constexpr const char* kAchievementsPath = "Prefabs_UI/GameService/Achievements";
  static constexpr const char* kLeaderboardPath = "Prefabs_UI/GameService/Leaderboard";
  static constexpr const char* kBannerPath = "Prefabs_UI/GameService/Banner";

  static void ShowAchievementsUI();
  // An empty id shows the game's one board.
  static void ShowLeaderboardUI(const std::string& boardId);
  static void ShowUnlockBanner(const std::string& achievementId);
  // The open screen, if any.
  static class GameServiceScreen* OpenScreen();
  // Called by the service host each frame: the welcome banner on a new sign-in.
  static void WatchSignIn(platform::GameServiceBackend* social);
  // The board the game posts to on this platform.
  static std::string DefaultBoardId();
};

// One of the two screens (its "kind" is "Achievements" or "Leaderboard").
class GameServiceScreen : public Component {
 public:
  std::string kind;
  std::string boardId;
  enum class State { Loading, Shown, Failed };
  State state() const { return state_; }
  int rowCount() const { return static_cast<int>(rows_.size()); }
  // Slides away and is destroyed.
  void Close();
  bool closing() const { return closing_; }
  // Slid in and open.
  bool settled() const { return !closing_ && t_ >= 0.28f; }

  void ReadFields(FieldReader& r) override;
  void Awake() override;
  void Start() override;
  void Update() override;

  // Rows as shown (tests read them): the name and the state or score text.
  struct RowView {
    std::string name, detail;
    bool highlighted = false;
  };
  const std::vector<RowView>& rows() const { return views_; }

 private:
  void Fill();
  void FillAchievements();
  void FillLeaderboard();
  void ClearRows();
  GameObject* AddRow(int index, float height);

  State state_ = State::Loading;
  bool closing_ = false;
  float t_ = 0;
  float sheetHeight_ = 1600;
  Ref<RectTransform> sheet_;
  Ref<GameObject> template_;
  Ref<RectTransform> content_;
  Ref<Text> subtitle_, status_;
  std::vector<Ref<GameObject>> rows_;
  std::vector<RowView> views_;
  std::vector<platform::AchievementState> achievements_;
  std::vector<platform::LeaderboardRow> scores_;
  std::string playerName_;
  int shownLanguage_ = -1;
  bool mirrored_ = false;
};

// The small banner: one message at a time, each for a few seconds. It drops in at the
// top edge, except on the title, whose top holds the gems, the logo and the sign-in
// button: there it slides in from the left into the design's "Safe/TitleSpot".
class GameServiceBanner : public Component {
 public:
  struct Message {
    std::string caption, name;
    bool achievement = true;
  };
  void Enqueue(Message m);
  bool showing() const { return showing_; }
  // Messages taken so far (shown or waiting).
  int received() const { return received_; }
  const Message& current() const { return current_; }
  // Whether the message now showing took the title's place.
  bool onTitle() const { return onTitle_; }
  void Awake() override;
  void Update() override;

 private:
  struct Place {
    Vector2 anchorMin, anchorMax, pivot, sizeDelta, anchoredPosition;
  };
  static Place PlaceOf(const RectTransform& rt);
  void Apply(const Place& p);
  void Wire();
  void Begin();
  std::deque<Message> queue_;
  Message current_;
  bool showing_ = false;
  bool onTitle_ = false;
  int received_ = 0;
  float t_ = 0;
  float slide_ = 0;  // how far left of its place it starts and ends on the title
  Place top_{}, title_{};
  bool hasTitlePlace_ = false;
  bool wired_ = false;
  Ref<RectTransform> body_;
};

}  // namespace sg
