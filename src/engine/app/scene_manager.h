// Loading the one scene: at the end of the current frame, or over several
// frames with progress. Objects marked to survive scene loads stay.
#pragma once

#include <functional>
#include <memory>
#include <string>

namespace sg {

class AsyncOperation {
 public:
  float progress() const { return progress_; }
  bool isDone() const { return done_; }
  // While false, an asynchronous load stops at 0.9 and waits.
  bool allowSceneActivation = true;
  std::function<void(AsyncOperation&)> completed;

 private:
  friend class SceneManager;
  float progress_ = 0;
  bool done_ = false;
};

class SceneManager {
 public:
  // Switches to the scene at the end of this frame.
  static void LoadScene(const std::string& path);
  // Reads and checks the scene over the next frames, then switches (progress 0 .. 0.9, then 1).
  static std::shared_ptr<AsyncOperation> LoadSceneAsync(const std::string& path);
  static const std::string& activeSceneName();
  // Engine: performs a due switch. Returns true when one happened.
  static bool ProcessPending();
  // Engine/tests: switches at once.
  static bool LoadSceneNow(const std::string& path);
  static void Reset();
};

}  // namespace sg
