// The interface every game-service implementation offers the game, and the
// sign-in rules they share.
//
// Completion contract: every request ends with exactly one call of its
// completion (when one is given; a missing one is skipped), with an EResult.
// Success: done. Fail: the platform refused or failed. LoginDisabled: nobody is
// signed in and signing in was not allowed or was refused. NotExistFile: the
// named saved game does not exist (cloud load only). Completions run on the
// main thread, usually on a later frame; callers must not assume either way.
//
// A request that needs a signed-in player goes through DoAfterLogin first,
// which signs in (asking the "sign-in needed" question where the request
// allows it and the login switch is off).
#pragma once

#include <functional>
#include <string>

namespace sg {

enum class EResult : int { Success = 0, Fail = 1, LoginDisabled = 2, NotExistFile = 3 };

const char* EResultName(EResult r);

// Bit flags for Initialize.
enum class EServiceFlag : int { None = 0, CloudSave = 1 };
inline bool HasFlag(EServiceFlag set, EServiceFlag flag) {
  return (static_cast<int>(set) & static_cast<int>(flag)) != 0;
}

namespace platform {
class GameServiceBackend;
}

// Every virtual operation is pure or defined here, so the class has no key function:
// code that only holds and calls an implementation (the save file) links without the
// sign-in rules.
class GameServiceImpl {
 public:
  virtual ~GameServiceImpl() = default;

  // Set-up with the platform; CloudSave turns the saved games on.
  virtual void Initialize(EServiceFlag /*serviceFlag*/) {}
  // Nothing calls it; kept for implementations that count failed sign-ins.
  virtual void MarkLoginFail() {}
  // Signs in. With the login switch on: authenticate, offering the retry question
  // once when it fails. With it off: ask the sign-in-needed question when
  // `neededAlert`, else answer LoginDisabled. The text is the player id.
  virtual void Login(std::function<void(EResult, std::string)> onLogin, bool neededAlert) {
    SignIn(std::move(onLogin), neededAlert);
  }
  virtual void Logout() {}
  // Opens the platform's leaderboard screen (an empty id: all boards) after
  // signing in; onLogin runs after the sign-in step whatever its result, before
  // the screen opens.
  virtual void ShowLeaderBoard(const std::string& id, std::function<void()> onLogin) = 0;
  // The one saved game `filename` := dataToSave (opaque text).
  virtual void SaveToCloud(const std::string& dataToSave, const std::string& filename,
                           std::function<void(EResult)> onFinish) = 0;
  // The text of saved game `filename`; NotExistFile when there is none.
  virtual void LoadFromCloud(const std::string& filename, std::function<void(EResult, std::string)> onFinish) = 0;
  // Reports progress (percent, 100 = unlocked) without asking to sign in.
  virtual void UnlockAchievement(const std::string& achievementID, float progress,
                                 std::function<void(EResult)> onFinish) = 0;

  bool IsLogin() const;
  // The signed-in player's picture (none on these platforms) and display name; empty while signed out.
  std::string GetImage() const;
  std::string GetName() const;
  // Opens the platform's achievement screen after signing in (asking when needed);
  // onLogin runs after the sign-in step whatever its result, before the screen opens.
  void ShowAchievement(std::function<void()> onLogin);
  // Takes the signed-in player's achievements back to locked (the developer panel's
  // reset). Never signs in: LoginDisabled while signed out, Fail when the service refused.
  void ResetAchievements(std::function<void(EResult)> onFinish);
  // Posts a score without asking to sign in.
  void PostScoreToLeaderBoard(long long score, const std::string& leaderboardID, std::function<void(EResult)> onFinish);
  // Runs loginAction(Success) when signed in, else signs in first (see Login) and
  // hands its result on.
  void DoAfterLogin(std::function<void(EResult)> loginAction, bool neededAlert);

 protected:
  // The sign-in rules of Login, for implementations that add to it.
  static void SignIn(std::function<void(EResult, std::string)> onLogin, bool neededAlert);
  // The platform the base's sign-in, score and screens run on: the active social
  // platform (GameServiceCommon::Social()), which an implementation's Initialize sets.
  static platform::GameServiceBackend* Social();

 private:
  static void Attempt(bool retry, std::function<void(EResult, std::string)> onLogin);
};

// Answers without any platform: sign-in is the base's, the leaderboard screen
// only reports, saves succeed, loads fail and unlocks succeed.
class GameServiceMock : public GameServiceImpl {
 public:
  void ShowLeaderBoard(const std::string& id, std::function<void()> onLogin) override;
  void SaveToCloud(const std::string& dataToSave, const std::string& filename,
                   std::function<void(EResult)> onFinish) override;
  void LoadFromCloud(const std::string& filename, std::function<void(EResult, std::string)> onFinish) override;
  void UnlockAchievement(const std::string& achievementID, float progress,
                         std::function<void(EResult)> onFinish) override;
};

}  // namespace sg
